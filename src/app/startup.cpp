/*
 * Describes the machine in the log, settles the language, loads the translations and sends the
 * statistics datagram. The prefix from choose_language_prefix becomes part of the catalogue names
 * in install_translators, and "en" stands for untranslated texts. The small system helpers serve
 * both the log dump and the datagram. Settings have to be read before the language is chosen, and
 * the application object has to exist before translators are installed.
 */
#include "startup.h"

#include "core/config.h"
#include "core/log.h"
#include "core/system_resources.h"
#include "core/text_forms.h"
#include "model/program_names.h"
#include "version.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostInfo>
#include <QSysInfo>
#include <QThread>
#include <QUdpSocket>

#include <sys/utsname.h>
#include <cstdlib>

namespace nightloom::startup {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.main";
constexpr quint16 STATS_PORT = 16810;

QString platform_name() {
#if defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#elif defined(Q_OS_WIN)
    return QStringLiteral("win32");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("darwin");
#else
    return QSysInfo::kernelType();
#endif
}

QString os_name() {
    struct utsname names {};
    // uname gives 0 on success; Qt's fallback differs in case, "linux" rather than "Linux".
    return uname(&names) == 0 ? QString::fromLocal8Bit(names.sysname) : QSysInfo::kernelType();
}

QString machine_name() {
    struct utsname names {};
    return uname(&names) == 0 ? QString::fromLocal8Bit(names.machine) : QSysInfo::currentCpuArchitecture();
}

QString cpu_type() {
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Files under /proc report a size of zero, so the text is read in one go rather than by
        // size. The first "model name" line decides; without one the result is empty.
        for (const QByteArray& line : cpuinfo.readAll().split('\n'))
            if (line.startsWith("model name")) return QString::fromLocal8Bit(line.mid(line.indexOf(':') + 1)).trimmed();
    }
    return {};
}

// The locale name from the environment, as the C library sees it: LC_ALL, LC_MESSAGES, LANG.
QString system_locale_name() {
    // The first variable that isn't empty decides, even against the others: LC_ALL=C with
    // LANG=fr_FR.UTF-8 gives an empty name.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = qEnvironmentVariable(variable);
        if (value.isEmpty()) continue;
        if (value == QLatin1String("C") || value == QLatin1String("POSIX")) return {};
        // Debian's default where no language was chosen: it asks for English, and has it.
        if (value.startsWith(QLatin1String("C."))) return value;
        // Drops encoding and modifier: "fr_FR.UTF-8" gives "fr_FR", "de_DE@euro" gives "de_DE".
        return value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    }
    return {};
}
}  // namespace

void log_sys_info() {
    const NightloomLogAdapter logger(LOGGER_NAME);
    const QString stars(75, QLatin1Char('*'));
    logger.debug(stars);
    logger.debug(QStringLiteral("System info dump - START"));
    logger.debug(QStringLiteral("Platform name         : ") + platform_name());
    logger.debug(QStringLiteral("Platform architecture : %1bit ELF").arg(QSysInfo::WordSize));
    logger.debug(QStringLiteral("Machine name          : ") + machine_name());
    logger.debug(QStringLiteral("CPU type              : ") + cpu_type());
    logger.debug(QStringLiteral("CPU count             : %1").arg(QThread::idealThreadCount()));
    logger.debug(QStringLiteral("OS name               : ") + os_name());
    logger.debug(QStringLiteral("OS release            : ") + QSysInfo::kernelVersion());
    logger.debug(QStringLiteral("Available memory      : ") + human_readable_byte_size(available_memory()));
    logger.debug(QStringLiteral("System info dump - END"));
    logger.debug(stars);
}

QString choose_language_prefix() {
    const NightloomLogAdapter logger(LOGGER_NAME);
    QString lang = config::get_lang();
    if (lang != QLatin1String("sys")) return lang;
    const QString locale_name = system_locale_name();
    // Tested before the split at the underscore, which would leave "C.UTF-8" whole and make it a
    // language prefix.
    if (locale_name.startsWith(QLatin1String("C."))) {
        logger.debug(QStringLiteral("Detected system locale = %1: English texts").arg(locale_name));
        return QStringLiteral("en");
    }
    if (locale_name.isEmpty()) {
        logger.warning(QStringLiteral("Failed to detect system locale. App will not be translated"));
        return QStringLiteral("en");
    }
    logger.debug(QStringLiteral("Detected system locale = ") + locale_name);
    // "pt_BR" gives "pt"; a name without an underscore is kept whole.
    QString prefix = locale_name.section(QLatin1Char('_'), 0, 0);
    logger.debug(QStringLiteral("System locale prefix = ") + prefix);
    return prefix;
}

std::vector<std::unique_ptr<QTranslator>> install_translators(const QString& prefix) {
    const NightloomLogAdapter logger(LOGGER_NAME);
    std::vector<std::unique_ptr<QTranslator>> kept;
    if (prefix == QLatin1String("en")) return kept;
    for (const char* component : {"nightloom", "qtbase"}) {
        const QString file_name = QLatin1String(component) + QLatin1Char('_') + prefix;
        auto translator = std::make_unique<QTranslator>();
        // For "fr" this tries nightloom_fr.qm, then qtbase_fr.qm. A catalogue that doesn't load is
        // skipped, so one can serve without the other.
        if (!translator->load(QStringLiteral(":/i18n/") + file_name + QStringLiteral(".qm"))) continue;
        logger.debug(QStringLiteral("Translation successfully loaded for ") + file_name);
        translator->setObjectName(file_name);
        kept.push_back(std::move(translator));
    }
    // Qt stores only the raw pointers; returning the vector moves the owners, not the translators.
    // Qt searches the last one installed first, so qtbase comes before nightloom.
    for (const auto& translator : kept) {
        if (QCoreApplication::installTranslator(translator.get()))
            logger.debug(QStringLiteral("Translator successfully installed for ") + translator->objectName());
    }
    return kept;
}

void call_home() {
    const QString host = QStringLiteral(NIGHTLOOM_STATS_HOST);
    if (host.isEmpty()) return;
    // This lookup blocks until the resolver answers. When it fails the address list is empty and
    // the loop sends nothing.
    const QHostInfo info = QHostInfo::fromName(host);
    for (const QHostAddress& address : info.addresses()) {
        // Only the first IPv4 address gets the datagram: the return below ends the loop, and IPv6
        // addresses are passed over.
        if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
        const QString text = VERSION + QStringLiteral("||") + machine_name() + QStringLiteral("||") + os_name();
        QUdpSocket socket;
        socket.writeDatagram(text.toUtf8(), address, STATS_PORT);
        socket.close();
        return;
    }
}

}  // namespace nightloom::startup

// The French and Russian catalogues: complete, placeholder-safe, compiled into the resources,
// and taken up by the labels and the message hub once installed.

#include "app/startup.h"
#include "core/config.h"
#include "core/log.h"
#include "core/messaging.h"
#include "model/labels.h"
#include "model/stacking_mode.h"
#include "workers/pipeline.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <vector>

using namespace nightloom;

namespace {

// One message element of a .ts file, together with the name of the context it stands in. Source,
// context and disambiguation together form the key that a compiled catalogue is asked with.
struct CatalogueEntry {
    QString context;
    QString source;
    QString disambiguation;
    QString translation;
    bool finished = true;
};

// Gives the messages of a .ts file in file order, or an empty list when the file cannot be opened
// or is not well-formed XML. Callers therefore assert a non-empty list first, as a loop over
// nothing would pass without checking anything.
std::vector<CatalogueEntry> read_catalogue_source(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::vector<CatalogueEntry> entries;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // A context's name element comes before its messages, so the last name read is the
            // context of this message.
            CatalogueEntry entry{context, {}, {}, {}, true};
            // Reads the direct children of the message; the loop ends at the message's own end
            // tag, which leaves the outer loop ready for the next one.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("source")) {
                    entry.source = xml.readElementText();
                } else if (xml.name() == QLatin1String("comment")) {
                    entry.disambiguation = xml.readElementText();
                } else if (xml.name() == QLatin1String("translation")) {
                    // A finished translation carries no type attribute. Any value, such as
                    // "unfinished", counts as not finished.
                    entry.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
                    entry.translation = xml.readElementText();
                } else {
                    // An element left unread would make the next readNextStartElement meet its end
                    // tag and return false, which would end the message early and lose the
                    // children after it.
                    xml.skipCurrentElement();
                }
            }
            entries.push_back(entry);
        }
    }
    // What was read before an XML error is dropped, so a damaged catalogue cannot pass on its
    // first half.
    return xml.hasError() ? std::vector<CatalogueEntry>{} : entries;
}

// Counts the "{}" marks only; their order in the text is not compared.
qsizetype placeholders(const QString& text) { return text.count(QStringLiteral("{}")); }

// Link targets of rich texts: a translation must lead to the same pages.
QStringList link_targets(const QString& text) {
    QStringList targets;
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    for (auto match = href.globalMatch(text); match.hasNext();) targets << match.next().captured(1);
    return targets;
}

// A keyboard mnemonic: "&" before a character other than a blank or a second "&".
bool has_mnemonic(const QString& text) {
    static const QRegularExpression mnemonic(QStringLiteral("&[^&\\s]"));
    return text.contains(mnemonic);
}

}  // namespace

// The parameter is the language code that stands in the file names, as in nightloom_fr.ts and
// nightloom_fr.qm.
class ProgramCatalogue : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramCatalogue, EveryEntryTranslatedKeepsPlaceholdersAndIsCompiledIn) {
    const QString language = QString::fromLatin1(GetParam());
    const auto entries = read_catalogue_source(QStringLiteral(NIGHTLOOM_I18N_SOURCE_DIR "/nightloom_") + language +
                                               QStringLiteral(".ts"));
    ASSERT_FALSE(entries.empty());
    QTranslator compiled;
    ASSERT_TRUE(compiled.load(QStringLiteral(":/i18n/nightloom_") + language + QStringLiteral(".qm")));

    for (const CatalogueEntry& entry : entries) {
        SCOPED_TRACE(entry.source.toStdString());
        EXPECT_TRUE(entry.finished);
        EXPECT_FALSE(entry.translation.isEmpty());
        // A translation with one mark fewer would lose an argument when filled, and one with a
        // mark more would have nothing to put there.
        EXPECT_EQ(placeholders(entry.translation), placeholders(entry.source));
        EXPECT_EQ(entry.translation.count(QLatin1Char('\n')), entry.source.count(QLatin1Char('\n')));
        EXPECT_EQ(link_targets(entry.translation), link_targets(entry.source));
        EXPECT_EQ(has_mnemonic(entry.translation), has_mnemonic(entry.source));
        // Kept in a named variable because the lookup below is handed a pointer into its bytes. An
        // empty disambiguation goes as nullptr, which is how Qt is told that there is none.
        const QByteArray disambiguation = entry.disambiguation.toUtf8();
        // Asks the compiled catalogue with the key from the .ts file. A .qm built from an older
        // .ts gives another text, or an empty one, and fails here.
        EXPECT_EQ(compiled
                      .translate(entry.context.toUtf8().constData(), entry.source.toUtf8().constData(),
                                 disambiguation.isEmpty() ? nullptr : disambiguation.constData())
                      .toStdString(),
                  entry.translation.toStdString());
    }
}

// A text added to the program or its forms without a translation fails here, before anybody
// sees English in a translated window.
TEST_P(ProgramCatalogue, EveryTextOfTheSourcesHasAFinishedTranslation) {
    const QString language = QString::fromLatin1(GetParam());
    // lupdate rewrites the catalogue it is given, so it works on a copy in a temporary folder and
    // the source tree stays as it was.
    QTemporaryDir scratch;
    const QString refreshed = scratch.filePath(QStringLiteral("refreshed.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(NIGHTLOOM_I18N_SOURCE_DIR "/nightloom_") + language + QStringLiteral(".ts"),
                            refreshed));
    // QFile::copy takes over the permissions too; the copy of a read-only source could not be
    // updated without this.
    QFile::setPermissions(refreshed, QFile::ReadOwner | QFile::WriteOwner);
    QProcess lupdate;
    // Texts found in the sources but not in the catalogue are added as unfinished, which the loop
    // below reports. Without -no-obsolete, entries whose text has left the sources would stay in
    // the copy, marked with a type, and would be reported as well.
    lupdate.start(
        QStringLiteral(NIGHTLOOM_LUPDATE),
        {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
         QStringLiteral("none"), QStringLiteral(NIGHTLOOM_PROGRAM_SOURCE_DIR), QStringLiteral("-ts"), refreshed});
    // Waits up to two minutes; false also covers a program that could not be started.
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    const auto entries = read_catalogue_source(refreshed);
    ASSERT_FALSE(entries.empty());
    for (const CatalogueEntry& entry : entries) {
        EXPECT_TRUE(entry.finished && !entry.translation.isEmpty())
            << "no finished translation in context '" << entry.context.toStdString()
            << "' for: " << entry.source.toStdString();
    }
}

// The workers' lines in the session log: the stage and the record are named in the language too,
// as the rest of the line is.
TEST_P(ProgramCatalogue, WorkerLinesNameTheirStageAndRecordInTheLanguage) {
    // Held in a named local, so whatever the result owns lives until the test ends.
    const auto translators = startup::install_translators(QString::fromLatin1(GetParam()));
    QStringList lines;
    const auto connection =
        QObject::connect(&MESSAGE_HUB, &MessageHub::message_signal, [&lines](const QString& text) { lines << text; });
    // Four stages by three origins by two messages each make the 24 lines expected below.
    for (const char* stage : {"pre-process", "stack", "post-process", "save"})
        for (const char* origin : {"FILE : /night/m42_001.fits", "Stacking result", "Process result"}) {
            MESSAGE_HUB.dispatch_info("nightloom.test", "Start {} on {}",
                                      {own_name_value(QLatin1String(stage)), origin_value(QLatin1String(origin))});
            MESSAGE_HUB.dispatch_info(
                "nightloom.test", "End {} on {} in {} ms",
                {own_name_value(QLatin1String(stage)), origin_value(QLatin1String(origin)), QStringLiteral("12.5")});
        }
    // The lambda refers to the local list, so it has to be disconnected before the list goes out
    // of scope. It is done ahead of the ASSERT, which may leave the test early.
    QObject::disconnect(connection);
    ASSERT_EQ(lines.size(), 24);
    // Whole words only and case-sensitive, so that the untranslated path in the first origin does
    // not match by accident.
    static const QRegularExpression english(
        QStringLiteral(R"(\b(Start|End|on|pre-process|stack|post-process|save|FILE|Stacking|Process|result)\b)"));
    for (const QString& line : lines) {
        // Drops everything up to the first ": ", which ends the level. Later colons, as in "Étape
        // empilement : fin", stay in the text that is checked.
        const QString text = line.mid(line.indexOf(QStringLiteral(": ")) + 2);
        EXPECT_FALSE(text.contains(english)) << text.toStdString();
    }
    // One line spelled out in full, for the stack stage on the file. It shows that a translation
    // may order its words freely: the template begins with "End", the French line with the stage.
    if (QLatin1String(GetParam()) == QLatin1String("fr"))
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.endsWith(
                QStringLiteral("INFO    : Étape empilement : fin sur FICHIER : /night/m42_001.fits en 12.5 ms"));
        })) << lines.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramCatalogue, ::testing::Values("fr", "ru"));

TEST(ToolkitCatalogues, LoadFromTheResourcesAndTranslateStandardButtons) {
    for (const char* language : {"fr", "ru"}) {
        SCOPED_TRACE(language);
        QTranslator toolkit;
        ASSERT_TRUE(toolkit.load(QStringLiteral(":/i18n/qtbase_") + QLatin1String(language) + QStringLiteral(".qm")));
        // QTranslator gives an empty string for a key it lacks, while a text left in English comes
        // back as "Cancel"; the two checks tell these apart.
        const QString cancel = toolkit.translate("QPlatformTheme", "Cancel");
        EXPECT_FALSE(cancel.isEmpty());
        EXPECT_NE(cancel, QStringLiteral("Cancel"));
    }
}

TEST(FrenchInstalled, MessagesLabelsAndToolkitTextsComeOutInFrench) {
    const auto translators = startup::install_translators(QStringLiteral("fr"));
    ASSERT_EQ(translators.size(), 2u);

    const char* const start_error = "Session start error: {}";
    // QCoreApplication::translate gives the source text back when no translator knows it, so a
    // difference proves that the catalogue was used.
    const QString french = QCoreApplication::translate("", start_error);
    EXPECT_NE(french, QString::fromLatin1(start_error));
    EXPECT_EQ(placeholders(french), 1);

    EXPECT_EQ(label_of(StackingMode::mean).toStdString(), "moyenne");
    EXPECT_EQ(I18n::SCAN_FOLDER().toStdString(), "dossier de scan");
    EXPECT_NE(I18n::STOPPED_F(), I18n::STOPPED_M());

    // The hub fills the translated template, never the flag.
    QString line;
    const auto connection =
        QObject::connect(&MESSAGE_HUB, &MessageHub::message_signal, [&line](const QString& text) { line = text; });
    // The hub gets the English template and an argument that is already French; the line must end
    // with the French template filled with that argument.
    MESSAGE_HUB.dispatch_error("nightloom.test", start_error, {I18n::SCAN_FOLDER()});
    QObject::disconnect(connection);
    EXPECT_TRUE(line.contains(QStringLiteral("ERROR   : "))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(fill_placeholders(french, {I18n::SCAN_FOLDER()}))) << line.toStdString();

    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Annuler");
}

// The language "sys" takes from the environment, and whether not finding one is worth a warning.
TEST(SystemLanguage, FromTheLocaleEnvironment) {
    const struct {
        const char* lang;  // nullptr: not set at all
        const char* prefix;
        bool warned;
    } cases[] = {
        {"fr_CA.UTF-8", "fr", false}, {"ru_RU", "ru", false},
        {"C.UTF-8", "en", false},  // Debian's default: English asked for
        {"POSIX", "en", true},        {nullptr, "en", true},
    };
    // With "sys" the choice is left to the environment, which the cases below then set one by one.
    config::set_lang(QStringLiteral("sys"));
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the restoring loop at the end relies on that difference.
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    // LC_ALL and LC_MESSAGES come before LANG in the locale rules, so a value left in either could
    // hide the LANG of each case.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(20);
    // The level comes first in each line, so a line beginning with "warning" is a warning.
    sink->set_pattern("%l %v");
    const auto logger = get_logger("nightloom.main");
    logger->sinks().push_back(sink);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "unset");
        if (c.lang)
            qputenv("LANG", c.lang);
        else
            qunsetenv("LANG");
        // Lines from this index on belong to the current case. That holds as long as the 20 places
        // of the buffer are not used up, since a full buffer no longer grows.
        const std::size_t before = sink->last_formatted().size();
        EXPECT_EQ(startup::choose_language_prefix(), QLatin1String(c.prefix));
        const std::vector<std::string> lines = sink->last_formatted();
        const bool warned = std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                                        [](const std::string& line) { return line.rfind("warning", 0) == 0; });
        EXPECT_EQ(warned, c.warned);
    }
    // Takes off the last sink, so nothing may add another one to this logger after the push above.
    logger->sinks().pop_back();
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i)
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
}

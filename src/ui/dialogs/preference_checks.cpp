/*
 * Tests single preference values without storing or changing anything. The folder tests build on
 * each other: the writable test first runs the existence test and passes its message on, so one
 * call gives at most one reason. An empty optional means that the value can stay.
 */
#include "preference_checks.h"

#include "core/messaging.h"
#include "logic/folder_checks.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <QCoreApplication>
#include <QFileInfo>

namespace nightloom::preference_checks {

namespace {
QString translated(const char* text) { return QCoreApplication::translate("PreferencesDialog", text); }
}  // namespace

std::optional<int> parse_port(const QString& text) {
    // The length limit comes first, so toInt() sees 99999 at most and cannot overflow. Leading
    // zeros pass: "08080" gives 8080, while "00080" gives 80 and is refused as too low.
    if (text.isEmpty() || text.size() > 5) return std::nullopt;
    for (const QChar character : text)
        if (character < QLatin1Char('0') || character > QLatin1Char('9')) return std::nullopt;
    const int port = text.toInt();
    if (port < MIN_PORT || port > MAX_PORT) return std::nullopt;
    return port;
}

bool is_port_free(int port) {
    namespace ip = boost::asio::ip;
    // Each step runs only while error is still clear, so the first failure decides. The acceptor
    // closes when the function returns, which frees the port again; the answer holds for that
    // moment only.
    boost::asio::io_context context;
    ip::tcp::acceptor acceptor(context);
    boost::system::error_code error;
    // The web server sets the same option: a port left in TIME_WAIT is usable.
    acceptor.open(ip::tcp::v4(), error);
    if (!error) acceptor.set_option(ip::tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(ip::tcp::endpoint(ip::address_v4::any(), static_cast<unsigned short>(port)), error);
    if (!error) acceptor.listen(boost::asio::socket_base::max_listen_connections, error);
    return !error;
}

std::optional<QString> check_existing_folder(const QString& role, const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isDir()) return std::nullopt;
    return fill_placeholders(translated(QT_TRANSLATE_NOOP("PreferencesDialog", "Your {} does not exist :\n{}")),
                             {role, path});
}

std::optional<QString> check_writable_folder(const QString& role, const QString& path) {
    if (auto missing = check_existing_folder(role, path)) return missing;
    // An empty path gets through the existence test as well, so it has to be let off here before
    // the write test.
    if (path.isEmpty() || is_writable_folder(path)) return std::nullopt;
    return unwritable_folder_text(role, path);
}

std::optional<QString> check_outside_scan_folder(const QString& role, const QString& path, const QString& scan_folder) {
    if (path.isEmpty() || scan_folder.isEmpty() || !is_same_or_below(path, scan_folder)) return std::nullopt;
    return fill_placeholders(
        translated(QT_TRANSLATE_NOOP(
            "PreferencesDialog", "Your {} :\n{}\n\nmust not be the same as or a subfolder of your scan folder :\n{}")),
        {role, path, scan_folder});
}

}  // namespace nightloom::preference_checks

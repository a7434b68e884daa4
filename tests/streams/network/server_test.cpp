// The web server against real connections on the loopback interface. These tests run in a
// network namespace of their own (tests/support/in_private_network.sh), so any port is free.

#include "web_client.h"

#include "streams/network/server.h"

#include "core/config.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace nightloom;
using namespace std::chrono_literals;
namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

namespace {

// Drives the web server with real HTTP and WebSocket clients and checks what reaches them. The
// fixture lays out a fresh web folder for each test, with a secret file just outside it, and the
// tests start a server on that folder, either through RunningServer or on a thread of their own. A
// test goes on to its clients only once the server reports that it listens. Where a test depends
// on a browser being among the clients, that browser first sends a word and reads it back.
// Stopping takes about two seconds by design, so several tests measure elapsed time.
constexpr int PORT = 18181;
const std::string NEW_IMAGE = R"({"type": "new_image"})";
const std::string DISCONNECT = R"({"type": "disconnect"})";

// Creates missing parent folders first, so "icons/home_rest.png" needs no separate step. A failed
// assertion returns from this helper only: the test is marked as failed, but the calling
// constructor carries on.
void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The clock is steady, so a change of the system time cannot upset the limits checked with it.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class ServerTest : public ::testing::Test {
protected:
    // Both members below are built before this body runs, so the temporary folder already exists
    // when the first file is written.
    ServerTest() {
        write(web("index.html"), "<title>Nightloom | Webview</title>");
        write(web("web_image.jpg"), "\xff\xd8\xff\xe0 not really a picture");
        write(web("data.json"), R"({"STACK_SIZE": 12, "EXPO": "0:06:00"})");
        write(web("icons/home_rest.png"), "\x89PNG");
        // One level above the web folder, exactly where "/../secret.txt" would lead if the server
        // followed it.
        write(outside.filePath("secret.txt"), "secret");
        // The two links differ only in where they lead: this one leaves the web folder and must be
        // refused, the next one stays inside and must be served.
        QFile::link(outside.filePath("secret.txt"), web("link_out.txt"));
        QFile::link(web("data.json"), web("link_in.json"));
    }
    QString web(const QString& relative) const { return QDir(outside.filePath("web")).filePath(relative); }

    TempHome home;
    // Deleted with everything in it when the fixture goes, so no test sees another's files.
    QTemporaryDir outside;  // the web folder is outside/web
};

struct Route {
    http::verb method;
    std::string target;
    int status;
    std::string content_type;  // checked when not empty
    std::string body;          // checked when not empty
};

TEST_F(ServerTest, AnswersTheRoutesAndKeepsRequestsInsideTheFolder) {
    RunningServer running(web(""), PORT);
    ASSERT_TRUE(running.listening()) << running.problem().toStdString();
    const std::string index = "<title>Nightloom | Webview</title>";
    // Escapes must be decoded before the folder check: "/%2e%2e/secret.txt" becomes
    // "/../secret.txt" and gets the same 403. A doubled slash is no way out either: "//etc/passwd"
    // is answered 404, as a name not found, and so is its escaped form. A folder gives 403 rather
    // than a listing, a broken escape such as "%zz" gives 400, and so does a plain GET of "/ws".
    const Route routes[] = {
        {http::verb::get, "/", 200, "text/html; charset=utf-8", index},
        {http::verb::get, "/index.html", 200, "text/html; charset=utf-8", index},
        {http::verb::get, "/web_image.jpg?timestamp=1700000000000", 200, "image/jpeg", "\xff\xd8\xff\xe0 not really a picture"},
        {http::verb::get, "/data.json", 200, "application/json", R"({"STACK_SIZE": 12, "EXPO": "0:06:00"})"},
        {http::verb::get, "/icons/home_rest.png", 200, "image/png", "\x89PNG"},
        {http::verb::get, "/icons/%68ome_rest.png", 200, "image/png", "\x89PNG"},
        {http::verb::get, "/link_in.json", 200, "application/json", ""},
        {http::verb::get, "/icons/", 403, "", ""},
        {http::verb::get, "/icons", 403, "", ""},
        {http::verb::get, "/../", 403, "", ""},
        {http::verb::get, "/../secret.txt", 403, "", ""},
        {http::verb::get, "/icons/../../secret.txt", 403, "", ""},
        {http::verb::get, "/%2e%2e/secret.txt", 403, "", ""},
        {http::verb::get, "/icons/..%2f..%2fsecret.txt", 403, "", ""},
        {http::verb::get, "/link_out.txt", 403, "", ""},
        {http::verb::get, "//etc/passwd", 404, "", ""},
        {http::verb::get, "/%2fetc%2fpasswd", 404, "", ""},
        {http::verb::get, "/nothing.txt", 404, "", ""},
        {http::verb::get, "/bad%zz", 400, "", ""},
        {http::verb::get, "http://example.invalid/index.html", 400, "", ""},
        {http::verb::get, "/ws", 400, "", ""},
        {http::verb::post, "/index.html", 405, "", ""},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.target);
        const HttpAnswer answer = http_request(PORT, route.target, route.method);
        EXPECT_EQ(answer.status, route.status);
        if (!route.content_type.empty()) EXPECT_EQ(answer.content_type, route.content_type);
        if (!route.body.empty()) EXPECT_EQ(answer.body, route.body);
        // Checked for every route, refusals included, so an error page may not quote the requested
        // path: for "/../secret.txt" that alone would fail here.
        EXPECT_EQ(answer.body.find("secret"), std::string::npos);
        EXPECT_EQ(answer.body.find("home_rest"), std::string::npos);  // no listing
    }
    // Request headers are bounded.
    EXPECT_EQ(http_request(PORT, "/index.html", http::verb::get, 16 * 1024).status, 413);
}

TEST_F(ServerTest, EchoesToTheSenderOnlyAndSendsMessagesToEveryBrowser) {
    RunningServer running(web(""), PORT);
    ASSERT_TRUE(running.listening());
    WsClient first(PORT);
    WsClient second(PORT);
    first.send("hello");
    EXPECT_EQ(first.read(), "hello");
    running.server().send_message({{QStringLiteral("type"), QStringLiteral("new_image")}});
    EXPECT_EQ(first.read(), NEW_IMAGE);
    // Messages on one connection arrive in order, so an echo sent to everyone would have been read
    // here first, as "hello".
    EXPECT_EQ(second.read(), NEW_IMAGE);  // and not the echo
}

TEST_F(ServerTest, StopTellsBrowsersToDisconnectWaitsTwoSecondsAndStillCarriesMessagesMeanwhile) {
    RunningServer running(web(""), PORT);
    ASSERT_TRUE(running.listening());
    WsClient browser(PORT);
    // The comma operator sends first and then yields the reply, which fits both steps into one
    // assertion.
    ASSERT_EQ((browser.send("ready"), browser.read()), "ready");  // joined the clients
    const auto start = Clock::now();
    // Stopping blocks for its whole wait, so it runs on a second thread while this one plays the
    // browser.
    std::thread stopping([&] { running.stop_and_join(); });
    EXPECT_EQ(browser.read(), DISCONNECT);
    // Half a second lands well inside the two-second wait, when the server must still deliver.
    std::this_thread::sleep_for(500ms);
    running.server().send_message({{QStringLiteral("type"), QStringLiteral("new_image")}});
    EXPECT_EQ(browser.read(), NEW_IMAGE);
    EXPECT_TRUE(browser.closed_by_server());
    stopping.join();
    // The lower limit leaves a tenth of a second for timer tolerance, the upper one room for a
    // slow machine.
    EXPECT_GE(seconds_since(start), 1.9);
    EXPECT_LT(seconds_since(start), 4.0);
    // A stopped server drops messages without waiting, and a second stop does nothing.
    const auto after = Clock::now();
    running.server().send_message({{QStringLiteral("type"), QStringLiteral("new_image")}});
    running.server().stop();
    EXPECT_LT(seconds_since(after), 0.1);
    // Zero is no HTTP status: it shows that nobody answered.
    EXPECT_EQ(http_request(PORT, "/").status, 0);
}

TEST_F(ServerTest, StartsAgainOnTheNewPortSettingAfterAStop) {
    // One object serves both rounds. It is given only the folder, so the port has to come from the
    // setting at each start.
    Server server(web(""));
    for (const int port : {PORT, PORT + 1}) {
        config::set_www_server_port_number(port);
        // A promise can be fulfilled only once, hence a new one for each round.
        std::promise<bool> listening;
        // The server runs on this thread until stop() is called; the callback hands the outcome of
        // listening back to the test.
        std::thread thread([&] { server.start([&](bool ok, const QString&) { listening.set_value(ok); }); });
        ASSERT_TRUE(listening.get_future().get());
        EXPECT_EQ(http_request(port, "/").status, 200);
        const auto start = Clock::now();
        server.stop();
        EXPECT_GE(seconds_since(start), 1.9);  // even with no browser connected
        // The thread refers to this round's promise, so it must end before the round does.
        thread.join();
        EXPECT_EQ(http_request(port, "/").status, 0);
    }
}

TEST_F(ServerTest, ABusyPortIsReportedAndDetected) {
    EXPECT_EQ(get_host_ip(), QStringLiteral("127.0.0.1"));  // no network here but loopback
    // Asked before anything is bound, so the opposite answer below can only come from the
    // acceptor.
    EXPECT_FALSE(is_port_in_use(QStringLiteral("127.0.0.1"), PORT));
    boost::asio::io_context context;
    // Opens, binds and listens at once, and holds the port until the test ends, so the server
    // started below finds it taken.
    boost::asio::ip::tcp::acceptor other(context, {boost::asio::ip::make_address("127.0.0.1"), PORT});
    EXPECT_TRUE(is_port_in_use(QStringLiteral("127.0.0.1"), PORT));
    RunningServer running(web(""), PORT);
    EXPECT_FALSE(running.listening());
    EXPECT_NE(running.problem().indexOf(QStringLiteral("127.0.0.1:%1").arg(PORT)), -1) << running.problem().toStdString();
}

TEST_F(ServerTest, ABrowserThatStopsReadingIsDroppedWithoutHarmingTheOthers) {
    RunningServer running(web(""), PORT);
    ASSERT_TRUE(running.listening());
    WsClient stalled(PORT);
    WsClient reader(PORT);
    // The echo shows that this browser is connected and served; from here on it reads nothing
    // until the check that it was dropped.
    ASSERT_EQ((stalled.send("a"), stalled.read()), "a");
    ASSERT_EQ((reader.send("b"), reader.read()), "b");
    // Big messages fill the stalled browser's socket buffers quickly.
    const QString padding(256 * 1024, QLatin1Char('x'));
    // 200 messages of 256 KiB make 50 MiB for each browser.
    constexpr int COUNT = 200;
    int received = 0;
    // Reads alongside the sending, so that this browser keeps up. The loop ends when a read brings
    // nothing, and the counter needs no lock because it is looked at only after the join.
    std::thread reading([&] {
        while (reader.read(10s)) ++received;
    });
    const auto start = Clock::now();
    for (int i = 0; i < COUNT; ++i)
        running.server().send_message({{QStringLiteral("type"), QStringLiteral("new_image")}, {QStringLiteral("pad"), padding}});
    // Sending must not wait for the stalled browser at every message.
    EXPECT_LT(seconds_since(start), 10.0);
    EXPECT_TRUE(stalled.closed_by_server(2s));  // dropped while the server still runs
    running.stop_and_join();
    reading.join();
    // 201 in all; the echoed "b" was read before counting began.
    EXPECT_EQ(received, COUNT + 1);  // every message and the disconnect
}

}  // namespace

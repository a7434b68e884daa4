// The web server against real connections on the loopback interface. These tests run in a
// network namespace of their own (tests/support/in_private_network.sh), so any port is free.

#include "web_client.h"

#include "network/server.h"

#include "core/config.h"
#include "temp_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <functional>
#include <future>
#include <thread>

using namespace nightloom;
using namespace std::chrono_literals;
namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int PORT = 18181;
const std::string NEW_IMAGE = R"({"type": "new_image"})";
const std::string DISCONNECT = R"({"type": "disconnect"})";

void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class ServerTest : public ::testing::Test {
protected:
    ServerTest() {
        write(web("index.html"), "<title>Nightloom | Webview</title>");
        write(web("web_image.jpg"), "\xff\xd8\xff\xe0 not really a picture");
        write(web("data.json"), R"({"STACK_SIZE": 12, "EXPO": "0:06:00"})");
        write(web("icons/home_rest.png"), "\x89PNG");
        write(outside.filePath("secret.txt"), "secret");
        QFile::link(outside.filePath("secret.txt"), web("link_out.txt"));
        QFile::link(web("data.json"), web("link_in.json"));
    }
    QString web(const QString& relative) const { return QDir(outside.filePath("web")).filePath(relative); }

    TempHome home;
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
    const Route routes[] = {
        {http::verb::get, "/", 200, "text/html; charset=utf-8", index},
        {http::verb::get, "/index.html", 200, "text/html; charset=utf-8", index},
        {http::verb::get, "/web_image.jpg?timestamp=1700000000000", 200, "image/jpeg",
         "\xff\xd8\xff\xe0 not really a picture"},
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
        // The server's clock, for a page to tell how old the picture is.
        if (answer.status == 200) {
            QDateTime date = QLocale::c().toDateTime(QString::fromStdString(answer.date),
                                                     QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
            date.setTimeZone(QTimeZone::utc());
            ASSERT_TRUE(date.isValid()) << answer.date;
            EXPECT_LE(std::abs(date.secsTo(QDateTime::currentDateTimeUtc())), 5) << answer.date;
        }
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
    EXPECT_EQ(second.read(), NEW_IMAGE);  // and not the echo
}

TEST_F(ServerTest, StopTellsBrowsersToDisconnectWaitsTwoSecondsAndStillCarriesMessagesMeanwhile) {
    RunningServer running(web(""), PORT);
    ASSERT_TRUE(running.listening());
    WsClient browser(PORT);
    ASSERT_EQ((browser.send("ready"), browser.read()), "ready");  // joined the clients
    const auto start = Clock::now();
    std::thread stopping([&] { running.stop_and_join(); });
    EXPECT_EQ(browser.read(), DISCONNECT);
    std::this_thread::sleep_for(500ms);
    running.server().send_message({{QStringLiteral("type"), QStringLiteral("new_image")}});
    EXPECT_EQ(browser.read(), NEW_IMAGE);
    EXPECT_TRUE(browser.closed_by_server());
    stopping.join();
    EXPECT_GE(seconds_since(start), 1.9);
    EXPECT_LT(seconds_since(start), 4.0);
    // A stopped server drops messages without waiting, and a second stop does nothing.
    const auto after = Clock::now();
    running.server().send_message({{QStringLiteral("type"), QStringLiteral("new_image")}});
    running.server().stop();
    EXPECT_LT(seconds_since(after), 0.1);
    EXPECT_EQ(http_request(PORT, "/").status, 0);
}

TEST_F(ServerTest, StartsAgainOnTheNewPortSettingAfterAStop) {
    Server server(web(""));
    for (const int port : {PORT, PORT + 1}) {
        config::set_www_server_port_number(port);
        std::promise<bool> listening;
        std::thread thread([&] { server.start([&](bool ok, const QString&) { listening.set_value(ok); }); });
        ASSERT_TRUE(listening.get_future().get());
        EXPECT_EQ(http_request(port, "/").status, 200);
        const auto start = Clock::now();
        server.stop();
        EXPECT_GE(seconds_since(start), 1.9);  // even with no browser connected
        thread.join();
        EXPECT_EQ(http_request(port, "/").status, 0);
    }
}

TEST_F(ServerTest, ABusyPortIsReportedAndDetected) {
    EXPECT_EQ(get_host_ip(), QStringLiteral("127.0.0.1"));  // no network here but loopback
    EXPECT_FALSE(is_port_in_use(QStringLiteral("127.0.0.1"), PORT));
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor other(context, {boost::asio::ip::make_address("127.0.0.1"), PORT});
    EXPECT_TRUE(is_port_in_use(QStringLiteral("127.0.0.1"), PORT));
    RunningServer running(web(""), PORT);
    EXPECT_FALSE(running.listening());
    EXPECT_NE(running.problem().indexOf(QStringLiteral("127.0.0.1:%1").arg(PORT)), -1)
        << running.problem().toStdString();
}

TEST_F(ServerTest, ABrowserThatStopsReadingIsDroppedWithoutHarmingTheOthers) {
    RunningServer running(web(""), PORT);
    ASSERT_TRUE(running.listening());
    WsClient stalled(PORT);
    WsClient reader(PORT);
    ASSERT_EQ((stalled.send("a"), stalled.read()), "a");
    ASSERT_EQ((reader.send("b"), reader.read()), "b");
    // Big messages fill the stalled browser's socket buffers quickly.
    const QString padding(256 * 1024, QLatin1Char('x'));
    constexpr int COUNT = 200;
    int received = 0;
    std::thread reading([&] {
        while (reader.read(10s)) ++received;
    });
    const auto start = Clock::now();
    for (int i = 0; i < COUNT; ++i)
        running.server().send_message(
            {{QStringLiteral("type"), QStringLiteral("new_image")}, {QStringLiteral("pad"), padding}});
    EXPECT_LT(seconds_since(start), 10.0);
    EXPECT_TRUE(stalled.closed_by_server(2s));  // dropped while the server still runs
    running.stop_and_join();
    reading.join();
    EXPECT_EQ(received, COUNT + 1);  // every message and the disconnect
}

// A bare TCP client from a loopback address of its choice (all of 127.0.0.0/8 is loopback).
class RawClient {
public:
    explicit RawClient(const char* source_address = "127.0.0.1") : _socket(_context) {
        _socket.open(boost::asio::ip::tcp::v4());
        _socket.bind({boost::asio::ip::make_address(source_address), 0});
        _socket.connect({boost::asio::ip::make_address("127.0.0.1"), PORT});
    }
    // Sends the bytes and gives everything the server answers until it closes (or time runs out).
    std::string exchange(const std::string& bytes, std::chrono::milliseconds timeout = 5s) {
        boost::asio::write(_socket, boost::asio::buffer(bytes));
        return read_until_closed(timeout);
    }
    // True when the server closed this connection within the time.
    bool closed_by_server(std::chrono::milliseconds timeout) {
        read_until_closed(timeout);
        return _closed;
    }

private:
    std::string read_until_closed(std::chrono::milliseconds timeout) {
        std::string received;
        std::array<char, 4096> chunk{};
        std::function<void()> read_more = [&] {
            _socket.async_read_some(boost::asio::buffer(chunk), [&](boost::system::error_code error, std::size_t n) {
                received.append(chunk.data(), n);
                if (!error)
                    read_more();
                else if (error != boost::asio::error::operation_aborted)
                    _closed = true;
            });
        };
        read_more();
        _context.restart();
        _context.run_for(timeout);
        if (!_closed) {
            // The read still waiting must end here, while what it refers to still exists.
            _socket.cancel();
            _context.restart();
            _context.run();
        }
        return received;
    }

    boost::asio::io_context _context;
    boost::asio::ip::tcp::socket _socket;
    bool _closed = false;
};

TEST_F(ServerTest, MalformedRequestsAreAnsweredBadRequest) {
    RunningServer running(web(""), PORT);
    ASSERT_TRUE(running.listening());
    const char* requests[] = {
        "GET / HTTP/1.1\nHost: a\n\n",                                                     // bare line feeds
        "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",  // two lengths
        "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: -1\r\n\r\n",                        // negative length
        "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n0\r\n\r\n",
    };
    for (const char* request : requests) {
        RawClient client;
        const std::string answer = client.exchange(request);
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 400") << request;
        EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    }
    EXPECT_EQ(http_request(PORT, "/data.json").status, 200);  // the server serves on
}

TEST_F(ServerTest, ACrowdNeverKeepsANewBrowserOutAndItsWarningsAreRateLimited) {
    config::setup();
    RunningServer running(web(""), PORT);
    ASSERT_TRUE(running.listening());
    // One machine cannot hold more than its share: beyond it, its connections idle the
    // longest (the first ones, which never sent a request) are closed.
    constexpr std::size_t SHARE = 32;
    std::vector<std::unique_ptr<RawClient>> hog;
    for (std::size_t i = 0; i < SHARE + 8; ++i) hog.push_back(std::make_unique<RawClient>("127.0.0.2"));
    ASSERT_EQ(http_request(PORT, "/data.json").status, 200);  // let the server take them all in
    for (std::size_t i = 0; i < hog.size(); ++i) EXPECT_EQ(hog[i]->closed_by_server(i < 8 ? 2000ms : 20ms), i < 8) << i;

    // A full server: many machines, each within its share. A new browser still gets in, and
    // the hundreds of connections closed for it and for each other give a line or two, not hundreds.
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int machine = 3; machine < 23; ++machine)
        for (std::size_t i = 0; i < SHARE - 4; ++i)
            crowd.push_back(
                std::make_unique<RawClient>(QStringLiteral("127.0.0.%1").arg(machine).toLatin1().constData()));
    ASSERT_EQ(http_request(PORT, "/data.json").status, 200);
    WsClient browser(PORT);
    browser.send("hello");
    EXPECT_EQ(browser.read(), std::optional<std::string>("hello"));
    QFile log(home.file(QStringLiteral("nightloom.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_LE(log.readAll().count("Too many open connections"), 2);
}

TEST_F(ServerTest, SocketsHeldWithoutEverBeingServedNeverKeepAFreshClientOut) {
    RunningServer running(web(""), PORT);
    ASSERT_TRUE(running.listening());
    // Every slot taken by WebSockets the server has sent nothing to, 32 from each of 16
    // machines, and each machine's share full: a page load from one of them and a new viewer
    // from elsewhere are both served at once.
    std::vector<std::unique_ptr<WsClient>> held;
    for (int machine = 0; machine < 16; ++machine)
        for (int i = 0; i < 32; ++i)
            held.push_back(
                std::make_unique<WsClient>(PORT, QStringLiteral("127.0.1.%1").arg(machine + 1).toLatin1().constData()));
    RawClient page_load("127.0.1.5");
    const auto start = Clock::now();
    EXPECT_EQ(page_load.exchange("GET /data.json HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n").substr(0, 12),
              "HTTP/1.1 200");
    WsClient viewer(PORT, "127.0.2.1");
    viewer.send("hello");
    EXPECT_EQ(viewer.read(), std::optional<std::string>("hello"));
    EXPECT_EQ(http_request(PORT, "/data.json").status, 200);
    EXPECT_LT(seconds_since(start), 2.0);
}

}  // namespace

// Bounded load on loopback: 50 browsers on the WebSocket and a few hundred HTTP requests a
// second for 10 seconds. Every browser must get every message, no request may fail, and the
// server's memory must stay flat. Prints the figures it measured.

#include "web_client.h"

#include "temp_home.h"

#include "core/config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <thread>

using namespace nightloom;
using namespace std::chrono_literals;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int PORT = 18282;
// Also bounds the source addresses: browser i binds to 127.0.1.(i + 1), so the last part must stay
// below 255.
constexpr int BROWSERS = 50;
constexpr auto DURATION = 10s;
constexpr auto MESSAGE_PERIOD = 100ms;
constexpr int HTTP_THREADS = 2;
constexpr auto REQUEST_PERIOD_PER_THREAD = 6ms;  // about 330 requests a second in all
// Compared as whole text, so a change in the server's JSON spacing or an added field would count
// these messages as others.
const std::string NEW_IMAGE = R"({"type": "new_image"})";

// Reads the second field of statm, the resident pages, and scales it by the page size: 25600 pages
// of 4096 bytes are 100 MiB. The figure covers the whole process, so the test's own clients are in
// it as well as the server.
double resident_mib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A browser on its own: counts the new-image messages it receives, all on one shared loop.
class Browser : public std::enable_shared_from_this<Browser> {
public:
    explicit Browser(boost::asio::io_context& context) : _ws(context) {}
    // Returns once the server counts this browser among its clients: the server registers a
    // connection before it reads from it, so an echo proves the registration. Each browser
    // comes from a loopback address of its own, as from a machine of its own.
    void open(const std::string& source_address) {
        _ws.next_layer().open(tcp::v4());
        _ws.next_layer().bind({boost::asio::ip::make_address(source_address), 0});
        _ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), PORT});
        _ws.handshake("127.0.0.1", "/ws");
        _ws.write(boost::asio::buffer(std::string("ready")));
        _ws.read(_buffer);
        // The echo must leave the buffer, or the first message read by listen() would be appended
        // to it and match nothing.
        _buffer.consume(_buffer.size());
    }
    // Keeps one read pending and starts the next from the handler of the last. The handler holds a
    // shared pointer, so the browser lives as long as its read does. An error ends the chain, and
    // that is what lets the shared loop run out of work and return.
    void listen() {
        _ws.async_read(_buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return;
            const std::string text = beast::buffers_to_string(self->_buffer.data());
            self->_buffer.consume(self->_buffer.size());
            if (text == NEW_IMAGE)
                ++self->new_images;
            else
                ++self->others;
            self->listen();
        });
    }
    // Atomic because the loop's thread counts while the test's thread polls for the last messages.
    std::atomic<int> new_images{0};
    std::atomic<int> others{0};

private:
    websocket::stream<tcp::socket> _ws;
    beast::flat_buffer _buffer;
};

struct HttpFigures {
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
};

// Keep-alive requests at a steady pace, a new connection now and then, like page reloads.
void request_steadily(const std::atomic<bool>& running, HttpFigures& figures, int seed) {
    const std::string targets[] = {"/", "/data.json", "/web_image.jpg?timestamp=", "/icons/home_rest.png"};
    boost::asio::io_context context;
    std::optional<tcp::socket> socket;
    beast::flat_buffer buffer;
    auto next = Clock::now();
    for (int i = 0; running; ++i) {
        // The schedule advances by a fixed step from the previous due time, not from the end of
        // the last request, so one slow answer delays no later slot and the thread catches up.
        std::this_thread::sleep_until(next += REQUEST_PERIOD_PER_THREAD);
        beast::error_code error;
        // A failed request has dropped its socket, so the next turn connects again; otherwise a
        // connection serves up to 50 requests. Replacing the socket closes the old one.
        if (!socket || i % 50 == 0) {
            socket.emplace(context);
            socket->connect({boost::asio::ip::make_address("127.0.0.1"), PORT}, error);
        }
        // The seed shifts the cycle, so the threads begin with different targets.
        std::string target = targets[(i + seed) % 4];
        // The image gets a different query on each turn, as a page does to get past its cache.
        if (target.back() == '=') target += std::to_string(i);
        http::request<http::empty_body> request(http::verb::get, target, 11);
        request.set(http::field::host, "127.0.0.1");
        // After a failed connect both write and read are skipped, so one broken step counts as one
        // failure.
        if (!error) http::write(*socket, request, error);
        http::response<http::string_body> response;
        if (!error) http::read(*socket, buffer, response, error);
        ++figures.done;
        // A newly made response already has status ok, so the error must be tested as well as the
        // status.
        if (error || response.result() != http::status::ok) {
            ++figures.failed;
            socket.reset();
        }
    }
}

TEST(NetworkLoadTest, FiftyBrowsersAndSteadyRequestsForTenSeconds) {
    TempHome home;
    QTemporaryDir web;
    std::mt19937 random(7);
    QByteArray image(200 * 1024, '\0');
    for (char& byte : image) byte = static_cast<char>(random());
    for (const auto& [name, content] :
         {std::pair<QString, QByteArray>{"index.html", "<title>Nightloom | Webview</title>"},
          {"web_image.jpg", image},
          {"data.json", R"({"STACK_SIZE": 12, "EXPO": "0:06:00"})"},
          {"icons/home_rest.png", "\x89PNG"}}) {
        QDir().mkpath(QFileInfo(web.filePath(name)).path());
        QFile file(web.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    RunningServer running(web.path(), PORT);
    ASSERT_TRUE(running.listening());

    boost::asio::io_context browser_loop;
    std::vector<std::shared_ptr<Browser>> browsers;
    for (int i = 0; i < BROWSERS; ++i) {
        browsers.push_back(std::make_shared<Browser>(browser_loop));
        browsers.back()->open("127.0.1." + std::to_string(i + 1));
        // Queues a first read before the loop starts; with nothing pending, run() would return at
        // once and no message would be counted.
        browsers.back()->listen();
    }
    std::thread browsing([&] { browser_loop.run(); });

    // Declared before the threads and joined before the scope ends, since both threads hold
    // references to this flag and to the figures.
    std::atomic<bool> requesting{true};
    HttpFigures figures;
    std::vector<std::thread> requesters;
    for (int i = 0; i < HTTP_THREADS; ++i)
        requesters.emplace_back(request_steadily, std::cref(requesting), std::ref(figures), i);

    const auto start = Clock::now();
    double memory_at_two_seconds = 0.0;
    int sent = 0;
    std::vector<double> send_ms;
    // One message is due each 100 ms for 10 s, about 100 in all. The due times are fixed in
    // advance, so time spent sending does not add up.
    for (auto next = start; Clock::now() - start < DURATION; next += MESSAGE_PERIOD) {
        std::this_thread::sleep_until(next);
        // Zero marks the baseline as not yet taken. It waits two seconds so that start-up
        // allocations do not count as growth.
        if (memory_at_two_seconds == 0.0 && Clock::now() - start >= 2s) memory_at_two_seconds = resident_mib();
        const auto before = Clock::now();
        running.server().send_message({{QStringLiteral("type"), QStringLiteral("new_image")}});
        // Times only the call itself, not the arrival at the browsers.
        send_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        ++sent;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    requesting = false;
    // The requesters finish before memory is read, so their connections and responses no longer
    // weigh on the final figure.
    for (auto& thread : requesters) thread.join();
    const double memory_at_end = resident_mib();

    // Let the last messages arrive, then the stop's disconnect message.
    const auto deadline = Clock::now() + 5s;
    // Counts may lag behind the sends because delivery runs on other threads, hence the polling up
    // to the deadline.
    const auto all_arrived = [&] {
        return std::all_of(browsers.begin(), browsers.end(), [&](const auto& b) { return b->new_images == sent; });
    };
    while (!all_arrived() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    // Stopping comes before the join: the closed connections end the pending reads, and only then
    // does the browser loop return.
    running.stop_and_join();
    browsing.join();

    int fewest = sent;
    for (const auto& browser : browsers) {
        fewest = std::min(fewest, browser->new_images.load());
        // The loop thread has been joined, so the counters are final here.
        EXPECT_EQ(browser->new_images, sent);
        EXPECT_EQ(browser->others, 1);  // the disconnect message
    }
    EXPECT_EQ(figures.failed, 0);
    // The pace allows about 333 a second; the lower limit leaves room for a slow machine.
    EXPECT_GT(figures.done / seconds, 200.0);
    EXPECT_LT(memory_at_end - memory_at_two_seconds, 16.0);
    // Sorting puts the median in the middle and the maximum at the back for the printed line.
    std::sort(send_ms.begin(), send_ms.end());
    std::printf(
        "load: %d browsers, %d messages each (fewest received %d); %d HTTP requests in %.1f s (%.0f/s), "
        "%d failed; send_message median %.3f ms, max %.3f ms; resident memory %.1f MiB at 2 s, %.1f MiB "
        "at the end\n",
        BROWSERS, sent, fewest, figures.done.load(), seconds, figures.done / seconds, figures.failed.load(),
        send_ms[send_ms.size() / 2], send_ms.back(), memory_at_two_seconds, memory_at_end);
}

}  // namespace

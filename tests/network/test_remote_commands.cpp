// Commands over the WebSocket against a real server: only a page with the pairing code, from
// the server's own origin, reaches the program; everything else is refused, changes nothing,
// and leaves the server serving.

#include "web_client.h"

#include "network/pairing_token.h"
#include "network/remote_command.h"
#include "network/server.h"

#include "core/config.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <set>

using namespace nightloom;
using namespace std::chrono_literals;

namespace {

constexpr int PORT = 18191;

QJsonObject json(const std::optional<std::string>& text) {
    return text ? QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object() : QJsonObject();
}

std::string command(const std::string& name, const std::optional<std::string>& token, const std::string& more = "") {
    std::string text = R"({"type": "command", "command": ")" + name + '"';
    if (token) text += R"(, "token": ")" + *token + '"';
    return text + more + "}";
}

class RemoteCommandTest : public ::testing::Test {
protected:
    RemoteCommandTest() {
        QDir().mkpath(web.path());
        QFile page(web.filePath(QStringLiteral("data.json")));
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("{}");
        page.close();
    }
    void handle(Server& server) {
        server.set_command_handler([this](const RemoteCommand& received, const Server::CommandReply& reply) {
            carried_out.push_back(received.kind);
            reply({{QStringLiteral("accepted"), true},
                   {QStringLiteral("state"), QJsonObject{{QStringLiteral("count"), int(carried_out.size())}}}});
        });
    }
    // The answer a page gets to text.
    QJsonObject ask(WsClient& client, const std::string& text) {
        client.send(text);
        return json(client.read());
    }
    bool fresh_client_served() {
        WsClient viewer(PORT);
        viewer.send("hello");
        return viewer.read() == std::optional<std::string>("hello") && http_request(PORT, "/data.json").status == 200;
    }

    TempHome home;
    QTemporaryDir web;
    std::vector<RemoteCommandKind> carried_out;  // touched on the server thread only while it runs
};

TEST(PairingToken, IsLongRandomHexAndMatchesOnlyItself) {
    const PairingToken a;
    const PairingToken b;
    EXPECT_EQ(a.text().size(), 2 * PairingToken::RANDOM_BYTES);  // 256 bits
    EXPECT_EQ(a.text().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a.text(), b.text());
    EXPECT_TRUE(a.matches(a.text()));
    for (const std::string& other :
         {b.text(), a.text().substr(0, 63), a.text() + "0", std::string(), a.text().substr(1) + a.text()[0]})
        EXPECT_FALSE(a.matches(other)) << other;
}

TEST(RemoteCommandMessage, ReadsTheFixedListStrictly) {
    struct Case {
        std::string text;
        std::optional<RemoteCommandKind> kind;  // nothing: refused
        std::optional<double> value = std::nullopt;
    };
    const Case cases[] = {
        {command("start", "t"), RemoteCommandKind::start},
        {command("drop_last_frame", "t"), RemoteCommandKind::drop_last_frame},
        {command("stretch_strength", "t", R"(, "value": 0.25)"), RemoteCommandKind::stretch_strength, 0.25},
        {command("background_extraction", "t", R"(, "value": true)"), RemoteCommandKind::background_extraction, 1.0},
        {command("night_mode", "t", R"(, "value": false)"), RemoteCommandKind::night_mode, 0.0},
        {command("annotations", "t", R"(, "value": false)"), RemoteCommandKind::annotations, 0.0},
        {command("shutdown", "t"), std::nullopt},
        {command("START", "t"), std::nullopt},
        {command("start", "t", R"(, "value": 1)"), std::nullopt},
        {command("stretch_strength", "t"), std::nullopt},
        {command("stretch_strength", "t", R"(, "value": "0.5")"), std::nullopt},
        {command("night_mode", "t", R"(, "value": 1)"), std::nullopt},
        {command("annotations", "t", R"(, "value": "off")"), std::nullopt},
        {command("pause", "t", R"(, "then": "stop")"), std::nullopt},
        {R"({"type": "command", "command": ["start"]})", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto message = read_command_message(c.text);
        ASSERT_TRUE(message) << c.text;
        const auto* read = std::get_if<RemoteCommand>(&message->command);
        EXPECT_EQ(read != nullptr, c.kind.has_value()) << c.text;
        if (read && c.kind) {
            EXPECT_EQ(read->kind, *c.kind) << c.text;
            EXPECT_EQ(read->value, c.value) << c.text;
        }
    }
    // Not meant as commands: the page's echo requests and anything that is no command object.
    for (const char* other : {R"({"type": "echo"})", "hello", R"(["command"])", R"({"type": "command")"})
        EXPECT_FALSE(read_command_message(other)) << other;
}

TEST_F(RemoteCommandTest, EveryAttackIsRefusedChangesNothingAndTheServerServesOn) {
    config::setup();  // the log file, to read what was logged
    RunningServer running(web.path(), PORT, [this](Server& server) { handle(server); });
    ASSERT_TRUE(running.listening());
    Server& server = running.server();
    const auto token = [&server] { return server.pairing_token(); };
    const std::string real = token();
    const std::string wrong = PairingToken().text();

    // Replay: the code of a page paired before the code was made new.
    WsClient paired(PORT);
    ASSERT_EQ(ask(paired, command("pause", real)).value(QStringLiteral("accepted")), true);
    server.renew_pairing_token();
    EXPECT_TRUE(paired.closed_by_server(2s));  // the old code's page is disconnected
    const std::string old_code = real;
    const std::string code = token();
    ASSERT_NE(code, old_code);
    carried_out.clear();

    struct Attack {
        const char* what;
        std::string text;
        WsClient::Headers headers;
    };
    const Attack attacks[] = {
        {"no code", command("start", std::nullopt), {}},
        {"a wrong code", command("start", wrong), {}},
        {"a code one character short", command("start", code.substr(1)), {}},
        {"the code as a number", R"({"type": "command", "command": "start", "token": 12345})", {}},
        {"the code in a cookie", command("start", std::nullopt), {{"Cookie", "token=" + code}}},
        {"the code from another site's page", command("start", code), {{"Origin", "http://evil.example"}}},
        {"the code from a look-alike origin", command("start", code), {{"Origin", "http://127.0.0.1:18191.evil"}}},
        {"the old code after a new one", command("start", old_code), {}},
        {"an unknown command", command("format_disk", code), {}},
        {"a value out of its kind", command("stretch_strength", code, R"(, "value": "max")"), {}},
        {"an extra member", command("start", code, R"(, "sudo": true)"), {}},
    };
    for (const Attack& attack : attacks) {
        WsClient page(PORT, "127.0.0.1", attack.headers);
        const QJsonObject answer = ask(page, attack.text);
        EXPECT_EQ(answer.value(QStringLiteral("type")), QStringLiteral("answer")) << attack.what;
        EXPECT_EQ(answer.value(QStringLiteral("accepted")), false) << attack.what;
        EXPECT_FALSE(answer.value(QStringLiteral("reason")).toString().isEmpty()) << attack.what;
        // The connection is kept: the page still watches.
        page.send("still there");
        EXPECT_EQ(page.read(), std::optional<std::string>("still there")) << attack.what;
    }
    // Too big for a message: the connection goes, nothing else does.
    {
        WsClient page(PORT);
        try {
            page.send(command("start", code, R"(, "pad": ")" + std::string(100 * 1024, 'x') + '"'));
            EXPECT_TRUE(page.closed_by_server(2s));
        } catch (const boost::system::system_error&) {
            // Closed while the message was still being written: refused all the same.
        }
    }
    // A flood of guesses on one connection gets nowhere, and costs the owner nothing.
    {
        WsClient guesser(PORT, "127.0.0.9");
        std::set<QString> reasons;
        for (int i = 0; i < 10000; ++i)
            reasons.insert(
                ask(guesser, command("start", PairingToken().text())).value(QStringLiteral("reason")).toString());
        EXPECT_EQ(reasons.size(), 2u);  // not paired, then too many
        WsClient owner(PORT, "127.0.0.9");
        const QJsonObject answer = ask(owner, command("stretch_strength", code, R"(, "value": 0.3)"));
        EXPECT_EQ(answer.value(QStringLiteral("accepted")), true);
        EXPECT_EQ(answer.value(QStringLiteral("command")), QStringLiteral("stretch_strength"));
        EXPECT_EQ(answer.value(QStringLiteral("state")).toObject().value(QStringLiteral("count")), 1);
    }
    EXPECT_TRUE(fresh_client_served());

    // Remote control switched off: even the code opens nothing.
    server.set_remote_control(false);
    {
        WsClient owner(PORT);
        EXPECT_EQ(ask(owner, command("start", code)).value(QStringLiteral("accepted")), false);
    }
    running.stop_and_join();
    ASSERT_EQ(carried_out.size(), 1u);  // the owner's one command, nothing of the attacks
    EXPECT_EQ(carried_out[0], RemoteCommandKind::stretch_strength);

    // Each address's wrong codes are logged once, and no code is ever written to the log.
    QFile log(home.file(QStringLiteral("nightloom.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_EQ(text.count("without the pairing code from 127.0.0.1"), 1) << text.toStdString();
    EXPECT_EQ(text.count("without the pairing code from 127.0.0.9"), 1);
    EXPECT_FALSE(text.contains(QByteArray::fromStdString(code)));
    EXPECT_FALSE(text.contains(QByteArray::fromStdString(old_code)));
}

}  // namespace

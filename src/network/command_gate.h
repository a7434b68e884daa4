#pragma once
// What stands between a command message and the program: the pairing code, the page's origin,
// the pace of one connection and the remote-control switch. A refused command reaches nothing.

#include "core/json_text.h"
#include "core/log.h"
#include "pairing_token.h"
#include "remote_command.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace nightloom {

// The pace of one connection's commands: a short burst, then a few a second. A page that
// guesses codes gets nowhere fast, and the owner's page on its own connection is never slowed.
class CommandPace {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double BURST = 10;
    static constexpr double PER_SECOND = 4;
    bool take(Clock::time_point now = Clock::now());

private:
    double _allowance = BURST;
    Clock::time_point _last = Clock::now();
};

class CommandGate {
public:
    // The program's part: carries the command out (on a thread of its choosing) and calls
    // reply once, from any thread, with the members of the answer.
    using Reply = std::function<void(const JsonMembers& answer)>;
    using Handler = std::function<void(const RemoteCommand& command, const Reply& reply)>;

    explicit CommandGate(const NightloomLogAdapter& log) : _log(log) {}

    // Before the server starts.
    void set_handler(Handler handler) { _handler = std::move(handler); }
    bool has_handler() const { return static_cast<bool>(_handler); }
    const Handler& handler() const { return _handler; }

    // From any thread.
    void set_enabled(bool enabled) { _enabled = enabled; }
    std::string token_text() const;
    // A new code: the old one opens nothing from now on. Gives the new generation.
    unsigned renew_token();
    unsigned generation() const;

    // On the loop thread: why this message may not pass, or a null text when it may.
    QString refusal_for(const CommandMessage& message, const std::string& peer_address, bool same_origin,
                        CommandPace& pace);

private:
    void _log_wrong_code(const std::string& peer_address);

    const NightloomLogAdapter& _log;
    Handler _handler;
    std::atomic<bool> _enabled{true};
    mutable std::mutex _mutex;
    PairingToken _token;
    unsigned _generation = 0;
    // Each address's first wrong code is logged; a flood of them from many addresses is
    // summed up instead of written out.
    std::set<std::string> _addresses_logged;
    RateLimitedLog _flood_log{_log, std::chrono::seconds(60)};
};

}  // namespace nightloom

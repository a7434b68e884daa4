/*
 * Puts a command message through a chain of checks in a fixed order: pace, remote-control switch,
 * page origin, pairing code and last the message's own validity. The first check that fails gives
 * the refusal text. The code and its generation are shared between threads under one mutex, while
 * the pace comes from the caller.
 */
#include "command_gate.h"

#include <algorithm>

namespace nightloom {

namespace {
constexpr std::size_t MAX_ADDRESSES_LOGGED = 256;
}  // namespace

bool CommandPace::take(Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - _last).count();
    _last = now;
    // An empty allowance regains 0.5 * 4 = 2 commands in half a second; the cap stops a long
    // silence from saving up more than BURST.
    _allowance = std::min(BURST, _allowance + elapsed * PER_SECOND);
    if (_allowance < 1) return false;
    _allowance -= 1;
    return true;
}

std::string CommandGate::token_text() const {
    const std::lock_guard lock(_mutex);
    return _token.text();
}

unsigned CommandGate::renew_token() {
    // Made before the lock is taken: if the random source throws, the old code and generation both
    // stay in force.
    PairingToken fresh;
    const std::lock_guard lock(_mutex);
    _token = std::move(fresh);
    return ++_generation;
}

unsigned CommandGate::generation() const {
    const std::lock_guard lock(_mutex);
    return _generation;
}

QString CommandGate::refusal_for(const CommandMessage& message, const std::string& peer_address, bool same_origin,
                                 CommandPace& pace) {
    if (!pace.take()) return QStringLiteral("Too many commands: wait a moment");
    if (!_enabled || !_handler) return QStringLiteral("Remote control is off on the computer");
    if (!same_origin) return QStringLiteral("Commands are taken from the viewer page only");
    bool paired = false;
    {
        const std::lock_guard lock(_mutex);
        paired = message.token && _token.matches(*message.token);
    }
    if (!paired) {
        _log_wrong_code(peer_address);
        return QStringLiteral("Not paired: open the address of the QR code");
    }
    // Tested after the pairing code, so an unpaired sender learns nothing about how its command
    // was read.
    if (const auto* problem = std::get_if<QString>(&message.command)) return *problem;
    return {};
}

void CommandGate::_log_wrong_code(const std::string& peer_address) {
    const QString text = QStringLiteral("A command without the pairing code from %1 is refused")
                             .arg(QString::fromStdString(peer_address));
    if (_addresses_logged.contains(peer_address)) return;
    if (_addresses_logged.size() >= MAX_ADDRESSES_LOGGED) {
        _flood_log.warning(text);
        return;
    }
    _addresses_logged.insert(peer_address);
    _log.warning(text);
}

}  // namespace nightloom

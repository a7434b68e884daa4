#pragma once
// The secret that lets a phone command the session: the QR code carries it, anything that
// merely found the server does not have it.

#include <string>
#include <string_view>

namespace nightloom {

class PairingToken {
public:
    static constexpr std::size_t RANDOM_BYTES = 32;

    // A fresh one from the system's secure random source; throws std::system_error when the
    // system gives none (a guessable secret would be worse than no remote control).
    PairingToken();

    // Lower-case hexadecimal, safe in an address's query.
    const std::string& text() const { return _text; }
    // Takes the same time whatever the candidate shares with the secret.
    bool matches(std::string_view candidate) const;

private:
    std::string _text;
};

}  // namespace nightloom

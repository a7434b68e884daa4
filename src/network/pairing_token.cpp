#include "pairing_token.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace nightloom {

PairingToken::PairingToken() {
    std::array<unsigned char, RANDOM_BYTES> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "no secure random source for the pairing code");
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    _text.reserve(2 * bytes.size());
    for (const unsigned char byte : bytes) {
        _text.push_back(DIGITS[byte >> 4]);
        _text.push_back(DIGITS[byte & 0x0f]);
    }
}

bool PairingToken::matches(std::string_view candidate) const {
    // Every byte of the secret is looked at whatever the candidate is; only the length, which
    // is no secret, ends the comparison early.
    unsigned char difference = candidate.size() == _text.size() ? 0 : 1;
    for (std::size_t i = 0; i < _text.size(); ++i)
        difference |= static_cast<unsigned char>(_text[i] ^ (i < candidate.size() ? candidate[i] : 0));
    return difference == 0;
}

}  // namespace nightloom

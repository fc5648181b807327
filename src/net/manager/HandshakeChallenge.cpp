/*
 * Turns the listing's keyed hash into a fixed ten-character base-62 text and back: Issue spells
 * the hash, and IsValid parses an echo, refuses any other spelling of the same value, then checks
 * the hash against the requester's address, port and time.
 */
#include "net/manager/HandshakeChallenge.h"

#include <cstring>

namespace {

const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kLength = 10;

// The hash in base 62, least significant digit first.
String Text(int32_t value)
{
    // The signed hash is read as unsigned, so negative values still spell out; 32 bits need only
    // six base-62 digits, so the last four characters are always 'A'.
    uint32_t rest = static_cast<uint32_t>(value);
    char text[kLength + 1];
    for (int i = 0; i < kLength; ++i) {
        text[i] = kDigits[rest % 62];
        rest /= 62;
    }
    text[kLength] = '\0';
    return String(text);
}

} // namespace

String HandshakeChallenge::Issue(uint32_t address, uint16_t port, uint64_t nowMs) const
{
    return Text(hash.Issue(address, port, nowMs));
}

bool HandshakeChallenge::IsValid(const String& echo, uint32_t address, uint16_t port, uint64_t nowMs) const
{
    if (echo.Length() != kLength)
        return false;
    uint64_t value = 0;
    for (int i = kLength - 1; i >= 0; --i) {
        char c = echo.Text()[i];
        const char* at = c ? std::strchr(kDigits, c) : nullptr;
        if (!at)
            return false;
        value = value * 62 + static_cast<uint64_t>(at - kDigits);
        // Ten digits can reach about 8.4e17, so anything past 32 bits is refused here rather than
        // wrapping onto a valid value.
        if (value > 0xFFFFFFFFu)
            return false;
    }
    int32_t challenge = static_cast<int32_t>(static_cast<uint32_t>(value));
    // Only the one spelling of a value counts.
    return echo == Text(challenge) && hash.IsValid(challenge, address, port, nowMs);
}

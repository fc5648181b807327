#pragma once

#include <cstddef>
#include <cstdint>

// Challenges of the browsers' two-step queries: a keyed hash of the source
// address, its port and the 30-second slot of the time, under a secret from
// the system's random source. Nothing is stored per source; a challenge is
// taken in its own slot and the next one, so it lives 30 to 60 seconds.
class ListingChallenge {
public:
    static constexpr uint64_t kSlotMs = 30000;

    // A fresh secret from the system's random source.
    ListingChallenge();
    // A given secret (16 bytes).
    explicit ListingChallenge(const uint8_t secret[16]);

    int32_t Issue(uint32_t address, uint16_t port, uint64_t nowMs) const;
    bool IsValid(int32_t challenge, uint32_t address, uint16_t port, uint64_t nowMs) const;

private:
    int32_t ForSlot(uint32_t address, uint16_t port, uint64_t slot) const;

    uint64_t key0 = 0;
    uint64_t key1 = 0;
};

// SipHash-2-4 of a message under a 128-bit key.
uint64_t SipHash24(uint64_t key0, uint64_t key1, const uint8_t* data, size_t size);

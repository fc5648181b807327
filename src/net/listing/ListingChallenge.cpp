/*
 * Makes stateless query challenges: a SipHash-2-4 of the source address, port and 30-second time
 * slot under a 128-bit secret. The default constructor fills the secret from getrandom, and the
 * other constructor takes a given one. Issue hashes the current slot, and IsValid accepts the
 * current or the previous slot, so nothing is stored per source.
 */
#include "net/listing/ListingChallenge.h"

#include <sys/random.h>

#include <cstddef>

namespace {

uint64_t ReadLittle64(const uint8_t* p)
{
    uint64_t value = 0;
    // Reads the eight bytes as little-endian by shifting in from byte 7 down to byte 0.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

uint64_t Rotate(uint64_t value, int bits)
{
    // The shift count must be 1..63, since a shift by 64 is undefined; every caller passes 13, 16,
    // 17, 21 or 32.
    return (value << bits) | (value >> (64 - bits));
}

struct SipState {
    uint64_t v0, v1, v2, v3;

    void Round()
    {
        v0 += v1;
        v1 = Rotate(v1, 13);
        v1 ^= v0;
        v0 = Rotate(v0, 32);
        v2 += v3;
        v3 = Rotate(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotate(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotate(v1, 17);
        v1 ^= v2;
        v2 = Rotate(v2, 32);
    }
    void Absorb(uint64_t word)
    {
        v3 ^= word;
        Round();
        Round();
        v0 ^= word;
    }
};

} // namespace

uint64_t SipHash24(uint64_t key0, uint64_t key1, const uint8_t* data, size_t size)
{
    SipState s{key0 ^ 0x736f6d6570736575ull, key1 ^ 0x646f72616e646f6dull, key0 ^ 0x6c7967656e657261ull,
               key1 ^ 0x7465646279746573ull};
    // Bytes covered by whole 8-byte words; for 14 bytes, whole is 8, so one word is absorbed and 6
    // bytes are left over.
    size_t whole = size - size % 8;
    for (size_t i = 0; i < whole; i += 8)
        s.Absorb(ReadLittle64(data + i));
    // The last word puts the length mod 256 in its top byte and the leftover bytes below it, low
    // byte first; for 14 bytes the top byte is 14.
    uint64_t last = static_cast<uint64_t>(size & 0xFF) << 56;
    for (size_t i = whole; i < size; ++i)
        last |= static_cast<uint64_t>(data[i]) << (8 * (i - whole));
    s.Absorb(last);
    // Finalisation takes four rounds here, against two per absorbed word.
    s.v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
        s.Round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

ListingChallenge::ListingChallenge()
{
    uint8_t secret[16];
    size_t have = 0;
    while (have < sizeof(secret)) {
        // getrandom may return fewer bytes than asked, or -1; only a positive count advances the
        // fill.
        ssize_t got = getrandom(secret + have, sizeof(secret) - have, 0);
        if (got > 0)
            have += static_cast<size_t>(got); // else interrupted: the source never runs dry once seeded
    }
    key0 = ReadLittle64(secret);
    key1 = ReadLittle64(secret + 8);
}

ListingChallenge::ListingChallenge(const uint8_t secret[16]) : key0(ReadLittle64(secret)), key1(ReadLittle64(secret + 8))
{
}

int32_t ListingChallenge::ForSlot(uint32_t address, uint16_t port, uint64_t slot) const
{
    // The message is the address (4 bytes), the port (2) and the slot (8), each low byte first: 14
    // bytes in all.
    uint8_t message[14];
    for (int i = 0; i < 4; ++i)
        message[i] = static_cast<uint8_t>(address >> (8 * i));
    message[4] = static_cast<uint8_t>(port);
    message[5] = static_cast<uint8_t>(port >> 8);
    for (int i = 0; i < 8; ++i)
        message[6 + i] = static_cast<uint8_t>(slot >> (8 * i));
    // Keeps the low 32 bits of the hash, read as signed.
    return static_cast<int32_t>(static_cast<uint32_t>(SipHash24(key0, key1, message, sizeof(message))));
}

int32_t ListingChallenge::Issue(uint32_t address, uint16_t port, uint64_t nowMs) const
{
    return ForSlot(address, port, nowMs / kSlotMs);
}

bool ListingChallenge::IsValid(int32_t challenge, uint32_t address, uint16_t port, uint64_t nowMs) const
{
    uint64_t slot = nowMs / kSlotMs;
    // The slot > 0 test keeps slot - 1 from wrapping. At nowMs 65000 (slot 2), a challenge issued
    // at 59000 (slot 1) is accepted, but one issued at 29000 (slot 0) is not.
    return challenge == ForSlot(address, port, slot) || (slot > 0 && challenge == ForSlot(address, port, slot - 1));
}

#pragma once

#include <cstdint>

// A fixed-size bit array for per-waypoint, per-zone and per-link flags of
// the searches. Bit i is bit i & 31 of word i >> 5. No bounds checks: users
// size the set for the indices they use.
class Bitset {
public:
    Bitset() = default;
    ~Bitset() { Free(); }
    Bitset(const Bitset&) = delete;
    Bitset& operator=(const Bitset&) = delete;

    // n / 32 + 1 words, all clear (n = 0 gives one word).
    void Create(int bits);
    void Free();
    void ClearAll();
    void Set(int i) { words[i >> 5] |= 1u << (i & 31); }
    void Reset(int i) { words[i >> 5] &= ~(1u << (i & 31)); }
    // The bit's mask within its word when set, 0 otherwise.
    uint32_t Test(int i) const { return words[i >> 5] & (1u << (i & 31)); }
    // Copies as many leading words as both sets hold; the rest stay.
    void CopyWords(const Bitset& source);
    void Assign(const Bitset& source);

    uint32_t* GetWords() { return words; }
    const uint32_t* GetWords() const { return words; }
    int GetWordCount() const { return wordCount; }

private:
    uint32_t* words = nullptr;
    int32_t wordCount = 0;
};

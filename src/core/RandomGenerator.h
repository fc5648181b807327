#pragma once

#include <cstdint>

// Mersenne-twister variant with a 351-word state (MT11213A parameters).
class RandomGenerator {
public:
    static constexpr int N = 351;

    explicit RandomGenerator(uint32_t seed);

    void Seed(uint32_t seed);
    // Next tempered 32-bit word.
    uint32_t Next();
    // In [0, 1).
    double Random();
    // In min..max; max when max < min. Always consumes one word.
    int32_t IRandom(int32_t min, int32_t max);

    const uint32_t* State() const { return mt; }

private:
    uint32_t mt[N];
    uint32_t mti;
};

// The process-wide generator behind math.random, seeded with the first clock
// reading (0), so every run draws the same sequence.
extern RandomGenerator gRandom;

int32_t RandInt(int32_t min, int32_t max);

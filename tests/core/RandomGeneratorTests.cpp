/*
 * Pins a seeded generator to exact reference words. Seeding fills the state, Next yields 32-bit
 * words in a fixed order, and IRandom and Random map each word onto a range. IRandom consumes one
 * word per call even when its range is degenerate. The process-wide gRandom is checked to still
 * hold the seed-0 state, so these tests rely on nothing else drawing from it first.
 */
#include "core/RandomGenerator.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(RandomGenerator, SeedFillsTheStateByTheMultiplier)
{
    RandomGenerator g(0);
    // Seed 0 puts 0xFFFFFFFF in the first state word and derives the second from it, so a change
    // in the fill formula shows here before any output is drawn.
    EXPECT_EQ(g.State()[0], 0xFFFFFFFFu);
    EXPECT_EQ(g.State()[1], 0xFE3717EAu);
}

// Reference words from an independent implementation of the same generator.
TEST(RandomGenerator, FirstOutputsOfSeedZero)
{
    RandomGenerator g(0);
    const uint32_t first[] = { 0x0ACB5648u, 0x4ECDEDD8u, 0x42234EDBu, 0xAE4D6AF2u, 0xF2CFF883u, 0x1E694516u };
    for (uint32_t want : first)
        EXPECT_EQ(g.Next(), want);
    // Across the first regeneration passes.
    for (int i = 6; i < 350; i++)
        g.Next();
    // Words 350 and 351 straddle a regeneration of the state, so an off-by-one in the pass length
    // changes them.
    EXPECT_EQ(g.Next(), 0xC1EB7B11u);   // word 350
    EXPECT_EQ(g.Next(), 0xC2CEB11Fu);   // word 351, second pass
    for (int i = 352; i < 700; i++)
        g.Next();
    EXPECT_EQ(g.Next(), 0x4CDD06D8u);   // word 700
    for (int i = 701; i < 1000; i++)
        g.Next();
    EXPECT_EQ(g.Next(), 0xBB980D8Eu);   // word 1000
}

TEST(RandomGenerator, ReseedingRestartsTheSequence)
{
    RandomGenerator g(12345);
    EXPECT_EQ(g.Next(), 0xEF63DFD6u);
    EXPECT_EQ(g.Next(), 0x9D61958Cu);
    // Seed replaces the whole state, so the same seed restarts the sequence exactly and another
    // seed switches to that seed's sequence.
    g.Seed(12345);
    EXPECT_EQ(g.Next(), 0xEF63DFD6u);
    g.Seed(0);
    EXPECT_EQ(g.Next(), 0x0ACB5648u);
}

TEST(RandomGenerator, IRandomScalesTheWord)
{
    RandomGenerator g(0);
    // math.random's range.
    const int32_t want[] = { 90549027, 661059307, 554805101, 1462154616 };
    for (int32_t w : want)
        EXPECT_EQ(g.IRandom(0, 0x7FFFFFFE), w);

    RandomGenerator dice(0);
    // These values equal min + ((word × (max − min + 1)) >> 32). The first word 0x0ACB5648 times 6
    // leaves 0 in the top bits, giving roll 1, and 0x4ECDEDD8 times 6 leaves 1, giving roll 2.
    const int32_t rolls[] = { 1, 2, 2, 5, 6, 1, 2, 4 };
    for (int32_t w : rolls)
        EXPECT_EQ(dice.IRandom(1, 6), w);
}

TEST(RandomGenerator, IRandomEdges)
{
    struct Case { int32_t min, max; };
    const Case cases[] = { { 5, 5 }, { 7, 3 }, { INT_MAX, INT_MIN }, { -10, -10 }, { 0, -1 } };
    for (const Case& c : cases) {
        RandomGenerator g(0);
        RandomGenerator witness(0);
        for (int i = 0; i < 50; i++) {
            // When max does not exceed min the smaller bound comes back, so {7, 3} gives 3,
            // {INT_MAX, INT_MIN} gives INT_MIN and {0, -1} gives -1.
            const int32_t want = c.max < c.min ? c.max : c.min;
            EXPECT_EQ(g.IRandom(c.min, c.max), want) << c.min << " " << c.max;
            // The witness advances one word per call, so the comparison after the loop checks that
            // every degenerate call still consumed a word.
            witness.Next();
        }
        // Every call consumed one word.
        EXPECT_EQ(g.Next(), witness.Next());
    }
}

TEST(RandomGenerator, IRandomCoversTheFullIntRangeWithoutOverflow)
{
    RandomGenerator g(0);
    // The word scaled onto all 2^32 values: word + INT_MIN.
    EXPECT_EQ(g.IRandom(INT_MIN, INT_MAX), -1966385592);
    EXPECT_EQ(g.IRandom(INT_MIN, INT_MAX), -825365032);
    EXPECT_EQ(g.IRandom(INT_MIN, INT_MAX), -1037873445);
    bool negative = false, positive = false;
    for (int i = 0; i < 100; i++) {
        const int32_t v = g.IRandom(INT_MIN + 1, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(RandomGenerator, ValuesStayInRange)
{
    RandomGenerator g(99);
    int seen[7] = {};
    for (int i = 0; i < 5000; i++) {
        const double r = g.Random();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        const int32_t v = g.IRandom(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        seen[v + 3]++;
    }
    for (int count : seen)
        EXPECT_GT(count, 500);
}

TEST(RandomGenerator, ProcessWideGeneratorStartsFromSeedZero)
{
    // gRandom took the clock's first reading, 0, as its seed during static
    // construction; nothing else in this program draws from it.
    const RandomGenerator fresh(0);
    // All N state words are compared, not just the next output.
    for (int i = 0; i < RandomGenerator::N; i++)
        ASSERT_EQ(gRandom.State()[i], fresh.State()[i]) << i;
    // RandInt draws from gRandom, so it must produce the same values as a fresh seed-0 IRandom
    // over the same range.
    EXPECT_EQ(RandInt(0, 0x7FFFFFFE), 90549027);
    EXPECT_EQ(RandInt(0, 0x7FFFFFFE), 661059307);
}

} // namespace

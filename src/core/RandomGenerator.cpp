/*
 * A Mersenne-twister style generator over the 351-word array mt, with mti as the index of the next
 * word to hand out. Seed fills mt with a multiplicative sequence and sets mti to N so that the
 * first Next regenerates the whole array. Next then gives out tempered words until mti reaches N
 * again. Random scales a word to [0, 1), and IRandom and RandInt map that onto an integer range
 * through the shared gRandom.
 */
#include "core/RandomGenerator.h"

#include "core/SystemInfo.h"

namespace {

constexpr int M = 175;
constexpr uint32_t kUpperMask = 0xFFF80000u;
constexpr uint32_t kLowerMask = 0x0007FFFFu;
constexpr uint32_t kMatrixA = 0xEABD75F5u;

// Joins the upper-mask bits of one word with the lower-mask bits of the next. It shifts that right
// by one and XORs kMatrixA in when the dropped low bit was 1, then XORs the result with source.
inline uint32_t Twist(uint32_t source, uint32_t upper, uint32_t lower)
{
    const uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
    return source ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}

} // namespace

// Built during static initialization, so it is seeded before main runs.
RandomGenerator gRandom(GetTime());

RandomGenerator::RandomGenerator(uint32_t seed)
{
    Seed(seed);
}

void RandomGenerator::Seed(uint32_t seed)
{
    uint32_t s = seed;
    // Each word comes from the one before, so one seed fixes the whole array.
    for (int i = 0; i < N; i++) {
        s = s * 29943829u - 1u;
        mt[i] = s;
    }
    // mti == N marks the array as used up, which forces a regeneration on the first Next.
    mti = N;
}

uint32_t RandomGenerator::Next()
{
    if (mti > N - 1) {
        // j runs M steps ahead of k and wraps to 0 at N. Once it wraps, the words it reads were
        // already replaced earlier in this pass.
        int j = M;
        for (int k = 0; k < N - 1; k++) {
            mt[k] = Twist(mt[j], mt[k], mt[k + 1]);
            if (++j == N)
                j = 0;
        }
        // The last word pairs with mt[0], which is already new, and reads mt[M - 1]: 175 + 350
        // steps wraps to 174.
        mt[N - 1] = Twist(mt[M - 1], mt[N - 1], mt[0]);
        mti = 0;
    }
    uint32_t y = mt[mti++];
    // Tempering mixes the bits of the stored word; the state itself is left as it is.
    y ^= y >> 11;
    y ^= (y << 7) & 0x655E5280u;
    y ^= (y << 15) & 0xFFD58000u;
    y ^= y >> 17;
    return y;
}

double RandomGenerator::Random()
{
    // Dividing by 2^32 keeps the result below 1: the largest word, 2^32 - 1, gives just under 1.0.
    return Next() / 4294967296.0;
}

int32_t RandomGenerator::IRandom(int32_t min, int32_t max)
{
    // Drawing before the range check means even a refused range uses one word.
    const double r = Random();
    if (max < min)
        return max;
    // The span of a full int32 range does not fit in 32 bits.
    const int64_t span = static_cast<int64_t>(max) - min + 1;
    // For example, min 1, max 6 and r 0.5 give span 6 and 3 + 1 = 4. The cast truncates toward
    // zero, which is the floor because r * span is never negative.
    int64_t value = static_cast<int64_t>(r * static_cast<double>(span)) + min;
    // Caps the result at max if the product rounds up to span.
    if (value > max)
        value = max;
    return static_cast<int32_t>(value);
}

int32_t RandInt(int32_t min, int32_t max)
{
    return gRandom.IRandom(min, max);
}

// The zone record of the .wpm navigation file, little-endian, no padding:
//
//   i32 n                       waypoint count
//   n x f32 x, f32 y, f32 z     positions (times the scale)
//   u32 w1, w1 x u32            restricted set words (bit i = waypoint i)
//   u8  hasLinks                non-zero: the link block follows
//     i32 m                     link count
//     m x f32                   link values (times the scale)
//     m x i32                   link targets
//     n x i32 first, n x i32 count   each waypoint's slice of the links
//   u8  hasPortalCosts          ignored when read
//   i32 k, k x i32              the zone's portals as file portal numbers
//   only when k != 0:
//     k x k f32                 crossing costs [from][to] (times the scale)
//     u32 w2                    pair word count
//     w2 x u32                  pair bits (from * k + to), only when w1 != 0
//
// The reader trusts nothing: every count must fit in the bytes left before
// anything is allocated; the link slices must lie in waypoint order without
// gap or overlap and cover the m links, and every target must be a waypoint
// of the zone; every portal number must be below the file's portal count.
// The restricted and pair sets always get a bit for every waypoint and
// every pair; words the file does not carry read clear.

#include "nav/PathfinderZone.h"

#include "core/LogFile.h"
#include "core/Stream.h"
#include "core/StreamValue.h"
#include "nav/NavFileValues.h"
#include "nav/PathfinderZoneStorage.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// A count that must fit, elementSize bytes each, in what is left.
bool Fits(Stream& stream, int64_t count, int64_t elementSize)
{
    return count >= 0 && count * elementSize <= int64_t(BytesRemaining(stream));
}

// A set of bits bits holding the first words of the stored words.
bool ReadBits(Stream& stream, uint32_t wordCount, int bits, Bitset& set)
{
    if (!Fits(stream, wordCount, 4))
        return false;
    std::unique_ptr<int32_t[]> words(new int32_t[wordCount > 0 ? wordCount : 1]);
    if (wordCount > 0 && !ReadI32Array(stream, words.get(), int(wordCount)))
        return false;
    set.Create(bits);
    const int n = int(wordCount) < set.GetWordCount() ? int(wordCount) : set.GetWordCount();
    if (n > 0)
        memcpy(set.GetWords(), words.get(), sizeof(uint32_t) * static_cast<size_t>(n));
    return true;
}

bool WriteBits(Stream& stream, const Bitset& set)
{
    return WriteI32(stream, set.GetWordCount())
        && (set.GetWordCount() == 0
            || WriteI32Array(stream, reinterpret_cast<const int32_t*>(set.GetWords()), set.GetWordCount()));
}

bool WritePositions(Stream& stream, const Array<ZoneWaypoint>& waypoints, float scale)
{
    const int n = waypoints.Count();
    if (n == 0)
        return true;
    std::unique_ptr<float[]> values(new float[size_t(n) * 3]);
    for (int i = 0; i < n; i++) {
        const Vector3 p = waypoints[i] * scale;
        values[3 * i] = p.x;
        values[3 * i + 1] = p.y;
        values[3 * i + 2] = p.z;
    }
    return WriteF32Array(stream, values.get(), n * 3);
}

bool WriteScaled(Stream& stream, const float* values, int count, float scale)
{
    if (count == 0)
        return true;
    std::unique_ptr<float[]> scaled(new float[count]);
    for (int i = 0; i < count; i++)
        scaled[i] = values[i] * scale;
    return WriteF32Array(stream, scaled.get(), count);
}

} // namespace

bool PathfinderZone::Load(Stream& stream, const int32_t* portalTranslation, int32_t filePortalCount, float scale)
{
    Clear();
    int32_t n;
    if (!ReadI32(stream, n) || !Fits(stream, n, 12))
        return false;
    std::unique_ptr<float[]> positions(new float[n > 0 ? n * 3 : 1]);
    if (n > 0 && !ReadF32Array(stream, positions.get(), n * 3))
        return false;
    waypoints.Reset(n);
    for (int i = 0; i < n; i++)
        waypoints.Push(Vector3(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]) * scale);
    selectedSet.Create(n);
    blockedSet.Create(n);

    uint32_t restrictedWords;
    if (!ReadU32(stream, restrictedWords) || !ReadBits(stream, restrictedWords, n, restrictedSet))
        return false;

    uint8_t hasLinks;
    if (!ReadU8(stream, hasLinks))
        return false;
    if (hasLinks) {
        int32_t m;
        if (!ReadI32(stream, m) || !Fits(stream, int64_t(m) + n, 8))
            return false;
        float* values = AllocateZoneArray<float>(m);
        int32_t* targets = AllocateZoneArray<int32_t>(m);
        int32_t* first = AllocateZoneArray<int32_t>(n);
        int32_t* count = AllocateZoneArray<int32_t>(n);
        // The zone owns the arrays from here; a failure frees them.
        ReplaceSparse(values, targets, first, count, m);
        if ((m > 0 && (!ReadF32Array(stream, values, m) || !ReadI32Array(stream, targets, m)))
            || (n > 0 && (!ReadI32Array(stream, first, n) || !ReadI32Array(stream, count, n)))) {
            FreeLinks();
            return false;
        }
        int64_t next = 0;
        for (int w = 0; w < n; w++) {
            if (first[w] != next || count[w] < 0) {
                FreeLinks();
                return false;
            }
            next += count[w];
        }
        bool targetsValid = next == m;
        for (int k = 0; k < m && targetsValid; k++) {
            targetsValid = targets[k] >= 0 && targets[k] < n;
            values[k] *= scale;
        }
        if (!targetsValid) {
            FreeLinks();
            return false;
        }
    }

    uint8_t hasPortalCosts;
    int32_t k;
    if (!ReadU8(stream, hasPortalCosts) || !ReadI32(stream, k) || !Fits(stream, k, 4))
        return false;
    std::unique_ptr<int32_t[]> numbers(new int32_t[k > 0 ? k : 1]);
    if (k > 0 && !ReadI32Array(stream, numbers.get(), k))
        return false;
    Array<int> kept;
    for (int i = 0; i < k; i++) {
        const int32_t number = numbers[i];
        if (number < 0 || number >= filePortalCount)
            return false;
        const int32_t portal = portalTranslation ? portalTranslation[number] : number;
        if (portal == -1)
            continue;
        kept.Push(i);
        loadedPortalNumbers.Push(portal);
    }
    if (k == 0)
        return true;

    if (!Fits(stream, int64_t(k) * k, 4))
        return false;
    std::unique_ptr<float[]> costs(new float[size_t(k) * size_t(k)]);
    if (!ReadF32Array(stream, costs.get(), k * k))
        return false;
    uint32_t pairWords;
    if (!ReadU32(stream, pairWords))
        return false;
    Bitset pairs;
    if (restrictedWords != 0) {
        if (!ReadBits(stream, pairWords, k * k, pairs))
            return false;
    } else {
        pairs.Create(k * k);
    }

    const int missed = k - kept.Count();
    if (missed == k) {
        gLog.Printf("Warning: missed all portals!!!\n");
        return true;
    }
    if (missed > 0)
        gLog.Printf("Warning: missed %d portals!!!\n", missed);
    // The rows and columns of the portals kept, in their order.
    const int m = kept.Count();
    portalCosts = AllocateZoneArray<float>(m * m);
    portalRestrictedSet.Create(m * m);
    for (int a = 0; a < m; a++) {
        for (int b = 0; b < m; b++) {
            const int from = kept[a] * k + kept[b];
            portalCosts[a * m + b] = costs[from] * scale;
            if (pairs.Test(from))
                portalRestrictedSet.Set(a * m + b);
        }
    }
    return true;
}

bool PathfinderZone::Save(const PathfinderPortal* portals, Stream& stream, float scale)
{
    MakeSparse();
    const int n = waypoints.Count();
    if (!WriteI32(stream, n) || !WritePositions(stream, waypoints, scale)
        || !WriteBits(stream, restrictedSet) || !WriteU8(stream, IsSparse() ? 1 : 0))
        return false;
    if (IsSparse()
        && (!WriteI32(stream, linkTotal) || !WriteScaled(stream, linkCosts, linkTotal, scale)
            || (linkTotal > 0 && !WriteI32Array(stream, linkTargets, linkTotal))
            || (n > 0 && (!WriteI32Array(stream, firstLink, n) || !WriteI32Array(stream, linkCount, n)))))
        return false;
    const int k = zonePortals.Count();
    if (!WriteU8(stream, portalCosts ? 1 : 0) || !WriteI32(stream, k))
        return false;
    for (int i = 0; i < k; i++)
        if (!WriteI32(stream, PortalNumber(portals, i)))
            return false;
    if (k == 0)
        return true;
    // A portal list always comes with its matrix (BuildPortalCosts, Load).
    if (!portalCosts || !WriteScaled(stream, portalCosts, k * k, scale))
        return false;
    if (!WriteI32(stream, portalRestrictedSet.GetWordCount()))
        return false;
    return restrictedSet.GetWordCount() == 0 || portalRestrictedSet.GetWordCount() == 0
        || WriteI32Array(stream, reinterpret_cast<const int32_t*>(portalRestrictedSet.GetWords()),
                         portalRestrictedSet.GetWordCount());
}

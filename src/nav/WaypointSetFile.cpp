// The .wps file: a waypoint-set graph, little-endian, no header or padding.
//
//   i32 N                      waypoint count
//   N x 23-byte record:        f32 x, f32 y, f32 z   (times the scale)
//                              u16 set id in bits 0-11 (bits 12-15 written 0, ignored)
//                              u8  bit 0 = restricted (bits 1-7 ignored)
//                              i32 firstEdge, i32 edgeCount
//   i32 E                      edge count
//   E x f32 length (times the scale), then E x i32 target   (only when E != 0)
//   u8  automatic flag         0 = the file ends here
//   when the flag is set (values never scaled):
//     i32 set-record count     (not used: one record is read per set id in use)
//     per set id: i32 W, W x i32 waypoint; i32 L, L x i32 link index;
//                 L x L f32 link costs, row-major (only when L != 0)
//     i32 link count
//     per link:   i32 W, W x i32 waypoint; i32 setA, i32 setB,
//                 f32 center x, y, z, f32 width, i32 endA, i32 endB
//
// The reader trusts nothing: counts are checked against the bytes left
// before anything is allocated, the waypoints' edge slices must lie in
// waypoint order without gap or overlap and cover the edge arrays, and edge
// targets must be waypoints and lengths must not be negative or NaN;
// otherwise the load fails. An automatic part
// that is cut short or inconsistent is discarded (the load still succeeds and
// the structures are rebuilt on demand), except one cut inside a cost
// matrix, which fails the load.

#include "nav/WaypointSetGraph.h"

#include "core/Stream.h"
#include "core/StreamValue.h"
#include "fs/FileSystem.h"
#include "nav/NavFileValues.h"

#include <cstdint>
#include <memory>

namespace {

constexpr int kRecordSize = 23;

struct StreamCloser {
    void operator()(Stream* s) const { gFileSystem.Close(s); }
};
using StreamPtr = std::unique_ptr<Stream, StreamCloser>;

// A count read from the file that must fit, elementSize bytes each, in what is left.
bool ReadFittingCount(Stream& stream, int32_t& count, int64_t elementSize)
{
    if (!ReadI32(stream, count))
        return false;
    return count >= 0 && int64_t(count) * elementSize <= int64_t(BytesRemaining(stream));
}

bool ReadIndexList(Stream& stream, Array<int>& list)
{
    int32_t w;
    if (!ReadFittingCount(stream, w, 4))
        return false;
    list.Reset(w);
    if (w == 0)
        return true;
    list.Add(w);
    return ReadI32Array(stream, list.Data(), w);
}

bool WriteIndexList(Stream& stream, const Array<int>& list)
{
    if (!WriteI32(stream, list.Count()))
        return false;
    return list.Count() == 0 || WriteI32Array(stream, list.Data(), list.Count());
}

StreamPtr OpenNamed(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    return StreamPtr(gFileSystem.Open(name, "rb"));
}

// The records' slices follow each other from first on, without gap or
// overlap, and end where the first + e edges end.
bool SlicesCover(const Array<Waypoint>& records, int64_t first, int32_t e)
{
    int64_t next = first;
    for (const Waypoint& w : records) {
        if (w.firstEdge != next || w.edgeCount < 0)
            return false;
        next += w.edgeCount;
    }
    return next == first + e;
}

// Targets are among the n waypoints; lengths, which every writer stores as
// distances, are neither negative nor NaN (either could make a search loop
// through its parents).
bool EdgesAreSound(const float* lengths, const int32_t* targets, int32_t e, int n)
{
    for (int k = 0; k < e; k++)
        if (targets[k] < 0 || targets[k] >= n || !(lengths[k] >= 0.0f))
            return false;
    return true;
}

// Reads E and checks that E lengths and E targets fit in what is left.
bool ReadEdgeCount(Stream& stream, int32_t& e)
{
    return ReadI32(stream, e) && e >= 0 && int64_t(e) * 8 <= int64_t(BytesRemaining(stream));
}

bool IndicesBelow(const Array<int>& list, int limit)
{
    for (int v : list)
        if (v < 0 || v >= limit)
            return false;
    return true;
}

} // namespace

bool Waypoint::Read(Stream& stream)
{
    float p[3];
    uint16_t set;
    uint8_t flag;
    if (!ReadF32Array(stream, p, 3) || !ReadU16(stream, set) || !ReadU8(stream, flag) || !ReadI32(stream, firstEdge) ||
        !ReadI32(stream, edgeCount))
        return false;
    position = Vector3(p[0], p[1], p[2]);
    setId = set & 0x0FFF;
    restricted = flag & 1;
    blocked = 0;
    selected = 0;
    border = 0;
    return true;
}

bool Waypoint::Write(Stream& stream, float scale) const
{
    const Vector3 p = position * scale;
    const float f[3] = { p.x, p.y, p.z };
    return WriteF32Array(stream, f, 3) && WriteU16(stream, setId) && WriteU8(stream, restricted ? 1 : 0) &&
           WriteI32(stream, firstEdge) && WriteI32(stream, edgeCount);
}

void WaypointSetGraph::EnableAllSets()
{
    int largest = 0;
    for (const Waypoint& w : waypoints)
        if (w.setId > largest)
            largest = w.setId;
    setCount = static_cast<uint16_t>(largest + 1);
    setEnabled.Reset(0);
    for (int s = 0; s < setCount; s++)
        setEnabled.Push(1);
}

void WaypointSetGraph::AbandonEdges()
{
    edgeTotal = 0;
    FreeEdges();
    for (Waypoint& w : waypoints) {
        w.firstEdge = 0;
        w.edgeCount = 0;
    }
}

void WaypointSetGraph::DiscardAutomatic()
{
    setInfos.Reset(0);
    setLinks.DeleteAll();
    setLinks.Reset(0);
    automaticPresent = 0;
}

bool WaypointSetGraph::Load(const char* name, float scale, bool skipAutomatic)
{
    StreamPtr stream = OpenNamed(name);
    int32_t n;
    if (!stream || !ReadI32(*stream, n))
        return false;

    Clear();
    sortedByX = 0;
    bordersValid = 0;
    moveUndo.Reset(0);
    setEnabled.Reset(0);

    const bool countFits = n >= 0 && int64_t(n) * kRecordSize <= int64_t(BytesRemaining(*stream));
    if (countFits) {
        waypoints.Reset(n);
        for (int i = 0; i < n; i++) {
            Waypoint w;
            if (!w.Read(*stream)) {
                AbandonEdges();
                EnableAllSets();
                return false;
            }
            w.position *= scale;
            waypoints.Push(w);
        }
    }
    EnableAllSets();
    if (!countFits)
        return false;

    int32_t e;
    if (!ReadEdgeCount(*stream, e)) {
        AbandonEdges();
        return false;
    }
    edgeTotal = e;
    if (e != 0) {
        edgeLengths = new float[e];
        edgeTargets = new int32_t[e];
        if (!ReadF32Array(*stream, edgeLengths, e) || !ReadI32Array(*stream, edgeTargets, e)) {
            AbandonEdges();
            return false;
        }
    }
    if (!SlicesCover(waypoints, 0, e) || !EdgesAreSound(edgeLengths, edgeTargets, e, n)) {
        AbandonEdges();
        return false;
    }
    for (int k = 0; k < e; k++)
        edgeLengths[k] *= scale;

    uint8_t flag;
    if (!ReadU8(*stream, flag))
        return false;
    if (flag == 0 || skipAutomatic)
        return true;

    DropAutomatic();
    bool matrixCut = false;
    if (!ReadAutomatic(*stream, matrixCut) || !AutomaticIsConsistent()) {
        DiscardAutomatic();
        return !matrixCut;
    }
    automaticPresent = 1;
    sortedByX = 1;
    bordersValid = 0;
    return true;
}

bool WaypointSetGraph::ReadAutomatic(Stream& stream, bool& matrixCut)
{
    int32_t storedSetCount;
    if (!ReadI32(stream, storedSetCount))
        return false;
    setInfos.Resize(setCount);
    for (int s = 0; s < setCount; s++) {
        SetInfo& info = setInfos[s];
        if (!ReadIndexList(stream, info.waypoints) || !ReadIndexList(stream, info.links))
            return false;
        const int64_t l = info.links.Count();
        if (l == 0)
            continue;
        if (l * l * 4 > int64_t(BytesRemaining(stream))) {
            matrixCut = true;
            return false;
        }
        info.linkCosts = new float[l * l];
        if (!ReadF32Array(stream, info.linkCosts, int(l * l))) {
            matrixCut = true;
            return false;
        }
    }
    int32_t linkCount;
    // A link takes at least 36 bytes.
    if (!ReadFittingCount(stream, linkCount, 36))
        return false;
    for (int k = 0; k < linkCount; k++) {
        SetLink* link = new SetLink;
        setLinks.Push(link);
        int32_t ints[2];
        float f[4];
        int32_t ends[2];
        if (!ReadIndexList(stream, link->waypoints) || !ReadI32Array(stream, ints, 2) || !ReadF32Array(stream, f, 4) ||
            !ReadI32Array(stream, ends, 2))
            return false;
        link->setA = ints[0];
        link->setB = ints[1];
        link->center = Vector3(f[0], f[1], f[2]);
        link->width = f[3];
        link->endA = ends[0];
        link->endB = ends[1];
    }
    return true;
}

// Stored structures are used by index without further checks, so every
// index must be in range and every link listed by both its sets.
bool WaypointSetGraph::AutomaticIsConsistent() const
{
    const int n = waypoints.Count();
    const int links = setLinks.Count();
    for (const SetInfo& info : setInfos) {
        if (!IndicesBelow(info.waypoints, n) || !IndicesBelow(info.links, links))
            return false;
        // Negative or NaN costs could make the link search loop.
        const int l = info.links.Count();
        for (int k = 0; k < l * l; k++)
            if (!(info.linkCosts[k] >= 0.0f))
                return false;
    }
    for (int k = 0; k < links; k++) {
        const SetLink* link = setLinks[k];
        if (!IndicesBelow(link->waypoints, n) || link->endA < 0 || link->endA >= n || link->endB < 0 ||
            link->endB >= n)
            return false;
        if (link->setA < 0 || link->setA >= setCount || link->setB < 0 || link->setB >= setCount)
            return false;
        if (setInfos[link->setA].links.Find(k) < 0 || setInfos[link->setB].links.Find(k) < 0)
            return false;
    }
    return true;
}

bool WaypointSetGraph::Save(const char* name, float scale, bool regenerate)
{
    if (regenerate) {
        DropAutomatic();
        GenerateAutomatic();
    }
    if (name == nullptr || name[0] == '\0')
        return false;
    StreamPtr stream(gFileSystem.OpenForWrite(name, "wb"));
    if (!stream)
        return false;
    Stream& s = *stream;
    if (!WriteI32(s, waypoints.Count()))
        return false;
    for (const Waypoint& w : waypoints)
        if (!w.Write(s, scale))
            return false;
    if (!WriteI32(s, edgeTotal))
        return false;
    if (edgeTotal != 0) {
        Array<float> scaled;
        scaled.Add(edgeTotal);
        for (int k = 0; k < edgeTotal; k++)
            scaled[k] = edgeLengths[k] * scale;
        if (!WriteF32Array(s, scaled.Data(), edgeTotal) || !WriteI32Array(s, edgeTargets, edgeTotal))
            return false;
    }
    if (!WriteU8(s, automaticPresent))
        return false;
    if (!automaticPresent)
        return true;
    if (!WriteI32(s, setInfos.Count()))
        return false;
    for (const SetInfo& info : setInfos) {
        if (!WriteIndexList(s, info.waypoints) || !WriteIndexList(s, info.links))
            return false;
        const int l = info.links.Count();
        if (l > 0 && !WriteF32Array(s, info.linkCosts, l * l))
            return false;
    }
    if (!WriteI32(s, setLinks.Count()))
        return false;
    for (const SetLink* link : setLinks) {
        const int32_t ints[2] = { link->setA, link->setB };
        const float f[4] = { link->center.x, link->center.y, link->center.z, link->width };
        const int32_t ends[2] = { link->endA, link->endB };
        if (!WriteIndexList(s, link->waypoints) || !WriteI32Array(s, ints, 2) || !WriteF32Array(s, f, 4) ||
            !WriteI32Array(s, ends, 2))
            return false;
    }
    return true;
}

bool WaypointSetGraph::Merge(const char* name, float scale)
{
    StreamPtr stream = OpenNamed(name);
    int32_t n;
    if (!stream || !ReadI32(*stream, n))
        return false;
    DropAutomatic();
    sortedByX = 0;
    bordersValid = 0;
    moveUndo.Reset(0);
    int base = 0;
    if (waypoints.Count() > 0) {
        for (const Waypoint& w : waypoints)
            if (w.setId > base)
                base = w.setId;
        base++;
    }
    const int old = waypoints.Count();

    // Nothing is appended unless the whole file is sound, so the graph and
    // its enable bytes stay as they were on any failure.
    if (n < 0 || int64_t(n) * kRecordSize > int64_t(BytesRemaining(*stream)))
        return false;
    Array<Waypoint> added;
    int largest = -1;
    for (int i = 0; i < n; i++) {
        Waypoint w;
        if (!w.Read(*stream))
            return false;
        w.position *= scale;
        w.setId = (w.setId + base) & 0x0FFF;
        w.firstEdge += edgeTotal;
        w.selected = 1;
        if (w.setId > largest)
            largest = w.setId;
        added.Push(w);
    }
    int32_t e;
    if (!ReadEdgeCount(*stream, e))
        return false;
    Array<float> lengths;
    Array<int32_t> targets;
    if (e != 0) {
        lengths.Add(e);
        targets.Add(e);
        if (!ReadF32Array(*stream, lengths.Data(), e) || !ReadI32Array(*stream, targets.Data(), e))
            return false;
    }
    if (!SlicesCover(added, edgeTotal, e) || !EdgesAreSound(lengths.Data(), targets.Data(), e, n))
        return false;

    if (e != 0) {
        const int total = edgeTotal + e;
        float* newLengths = new float[total];
        int32_t* newTargets = new int32_t[total];
        for (int k = 0; k < edgeTotal; k++) {
            newLengths[k] = edgeLengths[k];
            newTargets[k] = edgeTargets[k];
        }
        for (int k = 0; k < e; k++) {
            newLengths[edgeTotal + k] = lengths[k] * scale;
            newTargets[edgeTotal + k] = targets[k] + old;
        }
        ReplaceEdges(newLengths, newTargets, total);
    }
    for (const Waypoint& w : added)
        waypoints.Push(w);
    if (largest + 1 > setCount) {
        while (setEnabled.Count() < largest + 1)
            setEnabled.Push(1);
        setCount = static_cast<uint16_t>(largest + 1);
    }
    for (int s = 0; s < setEnabled.Count(); s++)
        setEnabled[s] = 1;
    return true;
}

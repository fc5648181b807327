// The .wpm file: the zone/portal navigation of a level, little-endian.
//
//   u32 A, u32 B            both 0xFFFFFFFF: the named form, else the plain
//                           form with A = zone count N, B = portal count P
//   named form only:
//     i32 N, i32 P
//     N names, then P names: u32 count (bytes with the terminating zero),
//                            count bytes (nothing when count is 0)
//   N zone records          (layout in PathfinderZoneFile.cpp)
//   P portal records        (layout in PathfinderPortal.cpp)
//
// The named form matches its zones and portals to the World's by name (the
// last World zone or portal of the name; none gives -1); the plain form takes
// them in World order. Counts must fit in the bytes left before anything is
// allocated. A file is refused, leaving the Pathfinder empty, when any record
// is short or unsound, when a plain file has more portals than the World,
// when a named file names a portal the World lacks while the World has no
// portal 0 to size its record by, or when a point table holds indices that
// are no waypoints of its slots' zones (a two-zone portal may hold its rows
// either way round: the search swaps them when it meets them).

#include "nav/Pathfinder.h"

#include "core/Stream.h"
#include "core/StreamValue.h"
#include "fs/FileSystem.h"
#include "nav/NavFileValues.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kNamedMarker = 0xFFFFFFFFu;
// The fewest bytes a zone record (n, w1, hasLinks, hasPortalCosts, k) and a
// portal record (p, wide) can take.
constexpr int64_t kMinZoneRecord = 14;
constexpr int64_t kMinPortalRecord = 5;

struct StreamCloser {
    void operator()(Stream* s) const { gFileSystem.Close(s); }
};
using StreamPtr = std::unique_ptr<Stream, StreamCloser>;

// A name record; the text runs to the first zero byte (a count of 0 is an
// empty name).
bool ReadName(Stream& stream, std::string& name)
{
    uint32_t count;
    if (!ReadU32(stream, count) || int64_t(count) > int64_t(BytesRemaining(stream)))
        return false;
    std::string bytes(count, '\0');
    if (count != 0 && stream.Read(bytes.data(), int(count)) != int(count))
        return false;
    name.assign(bytes.c_str());
    return true;
}

bool WriteName(Stream& stream, const char* text)
{
    const std::string name(text ? text : "");
    const int count = int(name.size()) + 1;
    return WriteI32(stream, count) && stream.Write(name.c_str(), count) != 0;
}

template <class Named>
int32_t TranslateName(const Array<Named*>& list, const std::string& name)
{
    int32_t found = -1;
    for (int i = 0; i < list.Count(); i++)
        if (name == list[i]->name.Text())
            found = i;
    return found;
}

// Each row of the table holds waypoints of its slot's zone. On loading, a
// slot whose zone the Pathfinder lacks is never searched and so not checked;
// for saving (`lackingIsEmpty`) it counts as a zone without waypoints, as
// the named file read back holds it.
bool TableFits(const PathfinderPortal& p, const Pathfinder& pathfinder, bool swapped, bool lackingIsEmpty)
{
    const int slots = p.SlotCount();
    for (int s = 0; s < slots; s++) {
        const PathfinderZone* zone = pathfinder.GetZone(p.SlotZone(s));
        const int row = swapped ? slots - 1 - s : s;
        if ((zone != nullptr || lackingIsEmpty) && p.SlotZone(s) >= 0 && !p.RowHoldsWaypoints(row, zone))
            return false;
    }
    return true;
}

bool PortalTablesSound(const Pathfinder& pathfinder, bool lackingIsEmpty)
{
    for (int i = 0; i < pathfinder.portalCount; i++) {
        const PathfinderPortal& p = *pathfinder.GetPortal(i);
        if (p.pointCount == 0 || p.SlotCount() == 0)
            continue;
        if (!TableFits(p, pathfinder, false, lackingIsEmpty) &&
            !(p.SlotCount() == 2 && TableFits(p, pathfinder, true, lackingIsEmpty)))
            return false;
    }
    return true;
}

} // namespace

bool Pathfinder::Load(const char* file, float scale, bool skipPortals)
{
    if (file == nullptr || file[0] == '\0')
        return false;
    StreamPtr stream(gFileSystem.Open(file, "rb"));
    if (!stream)
        return false;
    // A refused file leaves the Pathfinder empty, whatever it held.
    if (!LoadStream(*stream, scale, skipPortals)) {
        Clear();
        return false;
    }
    return true;
}

bool Pathfinder::LoadStream(Stream& in, float scale, bool skipPortals)
{
    uint32_t a, b;
    if (!ReadU32(in, a) || !ReadU32(in, b))
        return false;
    const bool named = a == kNamedMarker && b == kNamedMarker;
    int32_t fileZones, filePortals;
    if (named) {
        if (!ReadI32(in, fileZones) || !ReadI32(in, filePortals))
            return false;
    } else {
        fileZones = int32_t(a);
        filePortals = int32_t(b);
    }
    const int64_t minimum = (named ? 4 * (int64_t(fileZones) + filePortals) : 0) + kMinZoneRecord * fileZones +
                            kMinPortalRecord * filePortals;
    if (fileZones < 0 || filePortals < 0 || minimum > int64_t(BytesRemaining(in)))
        return false;

    std::vector<int32_t> zoneTranslation, portalTranslation;
    if (named) {
        std::string name;
        for (int i = 0; i < fileZones; i++) {
            if (!ReadName(in, name))
                return false;
            zoneTranslation.push_back(TranslateName(world.zones, name));
        }
        for (int i = 0; i < filePortals; i++) {
            if (!ReadName(in, name))
                return false;
            portalTranslation.push_back(TranslateName(world.portals, name));
        }
    }

    Clear();
    return LoadRecords(in, named, fileZones, filePortals, zoneTranslation, portalTranslation, scale, skipPortals);
}

bool Pathfinder::LoadRecords(Stream& in, bool named, int fileZones, int filePortals,
    const std::vector<int32_t>& zoneTranslation, const std::vector<int32_t>& portalTranslation, float scale,
    bool skipPortals)
{
    const int worldPortals = world.portals.Count();
    if (!skipPortals && filePortals != 0) {
        // Records need their World portal's zone count to be read at all.
        if (!named && filePortals > worldPortals)
            return false;
        if (named && worldPortals == 0)
            return false;
    }

    if (fileZones != 0) {
        auto loaded = std::make_unique<PathfinderZone[]>(size_t(fileZones));
        for (int i = 0; i < fileZones; i++)
            if (!loaded[i].Load(in, named ? portalTranslation.data() : nullptr, filePortals, scale))
                return false;
        if (named) {
            CreateWorldZones();
            for (int i = 0; i < fileZones; i++)
                if (zoneTranslation[size_t(i)] != -1 && zones != nullptr)
                    loaded[i].CopyTo(zones[zoneTranslation[size_t(i)]]);
        } else {
            zones = std::move(loaded);
            zoneCount = fileZones;
        }
    }

    if (skipPortals) {
        defaultZone.ClearPortals();
        for (int i = 0; i < zoneCount; i++)
            zones[i].ClearPortals();
        return true;
    }

    if (filePortals != 0) {
        portalCount = named ? worldPortals : filePortals;
        portals = std::make_unique<PathfinderPortal[]>(size_t(portalCount));
        for (int i = 0; i < portalCount; i++) {
            portals[i].portalIndex = i;
            portals[i].worldPortal = world.portals[i];
        }
        for (int i = 0; i < filePortals; i++) {
            if (!named) {
                if (!portals[i].Load(in, world, i))
                    return false;
                continue;
            }
            const int32_t t = portalTranslation[size_t(i)];
            if (t == -1) {
                PathfinderPortal scratch;
                if (!scratch.Load(in, world, 0))
                    return false;
            } else if (!portals[t].Load(in, world, t)) {
                return false;
            }
        }
    }

    if (!PortalTablesSound(*this, false))
        return false;
    for (int i = 0; i < zoneCount; i++)
        if (!zones[i].ResolvePortals(portals.get(), portalCount))
            return false;
    return defaultZone.ResolvePortals(portals.get(), portalCount);
}

bool Pathfinder::Save(const char* file, float scale)
{
    if (file == nullptr || file[0] == '\0')
        return false;
    // A plain file with fewer zones than the World may hold portal points
    // for zones it lacks; written in the named form they would stand in
    // empty zones and the file would not load again. Such a Pathfinder is
    // not saved, and the file is left as it was.
    if (!PortalTablesSound(*this, true))
        return false;
    StreamPtr stream(gFileSystem.OpenForWrite(file, "wb"));
    if (!stream)
        return false;
    Stream& out = *stream;
    CreateWorldZones();
    if (!WriteI32(out, -1) || !WriteI32(out, -1) || !WriteI32(out, zoneCount) || !WriteI32(out, portalCount))
        return false;
    for (int i = 0; i < zoneCount; i++)
        if (!WriteName(out, i < world.zones.Count() ? world.zones[i]->name.Text() : ""))
            return false;
    for (int i = 0; i < portalCount; i++) {
        const int w = portals[i].portalIndex;
        if (!WriteName(out, w >= 0 && w < world.portals.Count() ? world.portals[w]->name.Text() : ""))
            return false;
    }
    for (int i = 0; i < zoneCount; i++)
        if (!zones[i].Save(portals.get(), out, scale))
            return false;
    for (int i = 0; i < portalCount; i++)
        if (!portals[i].Save(out))
            return false;
    return true;
}

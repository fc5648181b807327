// The Pathfinder's floors file (.flm), through stdio on the disk path as
// given. Layout (little-endian, no padding, checksum or trailer):
//   named form (the form written):
//     i32  marker -1 (FF FF FF FF)
//     i32  zone record count Z
//     Z x name record:
//       i32      L, the number of bytes that follow (the zero byte included)
//       L bytes  the World zone's name and one zero byte; the text ends at
//                the first zero byte (L = 0 is an empty name)
//     Z x floor-set record (FloorRecords.cpp), in the order of the names
//   positional form (read only):
//     i32  record count Z (any value but -1)
//     Z x floor-set record, record i for Pathfinder zone i
#include "nav/FloorZonesFile.h"

#include "core/String.h"
#include "nav/FloorRecords.h"
#include "nav/FloorSet.h"
#include "world/Zone.h"

#include <cstring>
#include <memory>

namespace {

constexpr int32_t kNamedMarker = -1;

// Closes the file on every way out.
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Bytes from the read position to the end of the file, or -1.
long BytesLeft(FILE* file)
{
    const long at = ftell(file);
    if (at < 0 || fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = ftell(file);
    if (end < 0 || fseek(file, at, SEEK_SET) != 0)
        return -1;
    return end - at;
}

// One name record; the text up to its first zero byte. A length past the
// end of the file fails before anything is allocated.
bool ReadName(FILE* file, String& name)
{
    int32_t length;
    if (!ReadFloorI32(file, length) || length < 0 || length > BytesLeft(file))
        return false;
    name = String();
    if (length == 0)
        return true;
    Array<char> bytes;
    bytes.Add(length + 1);
    if (fread(bytes.Data(), size_t(length), 1, file) != 1)
        return false;
    bytes[length] = '\0';
    name = String(bytes.Data());
    return true;
}

// The last World zone of that name (an empty name matches an unnamed zone),
// or -1.
int MatchZone(const Array<Zone*>& worldZones, const String& name)
{
    int match = -1;
    for (int i = 0; i < worldZones.Count(); i++)
        if (strcmp(worldZones[i]->name.Text(), name.Text()) == 0)
            match = i;
    return match;
}

bool WriteName(FILE* file, const char* name)
{
    const size_t length = strlen(name) + 1;
    return WriteFloorI32(file, int32_t(length)) && fwrite(name, length, 1, file) == 1;
}

} // namespace

bool LoadFloorZonesFile(const char* path, float scale, const Array<Zone*>& worldZones, int zoneCount,
                        const std::function<bool(int zone, FILE* file)>& loadZone)
{
    if (!path || !path[0])
        return false;
    FileHandle file(fopen(path, "rb"));
    if (!file)
        return false;
    int32_t records;
    if (!ReadFloorI32(file.get(), records))
        return false;
    const bool named = records == kNamedMarker;
    // The Pathfinder zone of each named record, -1 for none.
    Array<int> targets;
    if (named) {
        if (!ReadFloorI32(file.get(), records))
            return false;
        for (int32_t i = 0; i < records; i++) {
            String name;
            if (!ReadName(file.get(), name))
                return false;
            targets.Push(MatchZone(worldZones, name));
        }
    }
    const int n = records < zoneCount ? records : zoneCount;
    for (int i = 0; i < n; i++) {
        const int zone = named ? targets[i] : i;
        if (zone >= 0 && zone < zoneCount) {
            if (!loadZone(zone, file.get()))
                return false;
        } else {
            // A record for no zone of the Pathfinder: read past it.
            FloorSet scratch;
            if (!scratch.Read(file.get(), scale))
                return false;
        }
    }
    return true;
}

bool SaveFloorZonesFile(const char* path, float scale, const Array<Zone*>& worldZones, int zoneCount,
                        const std::function<const FloorSet*(int zone)>& floorsOf)
{
    if (!path || !path[0])
        return false;
    if (zoneCount <= 0 || !floorsOf(0))
        return true;
    FileHandle file(fopen(path, "wb"));
    if (!file)
        return false;
    if (!WriteFloorI32(file.get(), kNamedMarker) || !WriteFloorI32(file.get(), zoneCount))
        return false;
    for (int i = 0; i < zoneCount; i++)
        if (!WriteName(file.get(), i < worldZones.Count() ? worldZones[i]->name.Text() : ""))
            return false;
    for (int i = 0; i < zoneCount; i++) {
        const FloorSet* floors = floorsOf(i);
        if (!floors || !floors->Write(file.get(), scale))
            return false;
    }
    return fclose(file.release()) == 0;
}

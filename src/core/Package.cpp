/*
 * Reads a package file's name and entry tables once, on construction, checking every count, index
 * and offset. Objects are then built lazily: LoadObject reopens the file, limits the object's
 * reads to its own byte range through ObjectWindow, and creates the object by class name through
 * the registry. CreateObject, RemoveObject, DetachObject and ReleaseObject change the entry table
 * in memory only. nameCounter continues the numbering of automatic names found in the file. The
 * destructor deletes local objects only when deleteObjects is set.
 */
#include "core/Package.h"

#include "core/ClassRegistry.h"
#include "core/DataFile.h"
#include "core/LogFile.h"
#include "core/Object.h"
#include "core/Stream.h"
#include "core/StreamValue.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kNameMinBytes = 4;    // the count of an empty name
constexpr uint32_t kEntryMinBytes = 12;  // link and the two name indices
constexpr uint32_t kObjectMinBytes = 4;  // every object starts with its name's count

// A table count: below 1 (as a signed number) means an empty table; a count
// whose smallest records would not fit in what remains is refused.
bool ReadTableCount(Stream& stream, uint32_t minRecordBytes, int32_t& count)
{
    uint32_t stored;
    if (!ReadU32(stream, stored))
        return false;
    // The stored count is taken as signed, so values of 0x80000000 and above count as negative and
    // give an empty table.
    count = int32_t(stored);
    if (count < 1) {
        count = 0;
        return true;
    }
    // Multiplied in 64 bits so a huge count cannot wrap; e.g. 1000 entries need at least 12000
    // bytes to remain.
    return uint64_t(stored) * minRecordBytes <= uint64_t(BytesRemaining(stream));
}

// The bytes of one object, [begin, end) of the package file, with file
// positions kept as they are. Reads stop at the end and note that they were
// cut short; nothing outside the window can be reached or written.
class ObjectWindow : public Stream {
public:
    ObjectWindow(Stream& file, int begin, int end) : file(file), begin(begin), end(end) {}

    // Set by any read that asks for more than the window holds; LoadObject drops the object when
    // it is set.
    bool cutShort = false;

    // Opening and writing are refused, so the window can only read inside its range.
    bool Open(const char*, const char*) override { return false; }
    void Close() override {}
    int Read(void* buffer, int count) override { return file.Read(buffer, Clamp(count)); }
    int ReadBlock(void* buffer, int count) override { return file.ReadBlock(buffer, Clamp(count)); }
    int Write(const void*, int) override { return 0; }
    void Flush() override {}
    int Tell() override { return file.Tell(); }
    int Seek(int offset, int whence) override
    {
        // Summed in 64 bits so a large offset cannot wrap back into the window; e.g. with begin
        // 100 and end 200, Seek(-10, 2) moves to 190 and Seek(5, 2) fails with -1 without moving.
        int64_t target = offset;
        if (whence == 1)
            target += file.Tell();
        else if (whence == 2)
            target += end;
        if (target < begin || target > end)
            return -1;
        return file.Seek(int(target), 0);
    }
    // Gives a character only while one byte remains in the window; otherwise it returns -1 and
    // cutShort is set.
    int GetC() override { return Clamp(1) == 1 ? file.GetC() : -1; }
    int ReadLine(char* buffer, int max) override { return file.ReadLine(buffer, Clamp(max)); }
    // Reports the window's end, which is a file position rather than a length.
    int GetSize() override { return end; }
    bool IsValid() override { return file.IsValid(); }
    bool IsInMemory() override { return file.IsInMemory(); }
    FILE* GetHandle() override { return nullptr; }

private:
    int Clamp(int count)
    {
        const int pos = file.Tell();
        // A position outside the window leaves no room, so any read there is cut to zero; e.g. pos
        // 190, end 200 and count 16 give 10.
        const int left = pos >= begin && pos < end ? end - pos : 0;
        if (count > left) {
            cutShort = true;
            return left;
        }
        return count;
    }

    Stream& file;
    int begin;
    int end;
};

} // namespace

Package::Package(const char* path) : fileName(path ? path : "")
{
    bool read = false;
    if (Stream* stream = OpenDataFile(fileName.c_str(), "rb")) {
        read = ReadTables(*stream);
        delete stream;
    }
    // A refused file may have pushed part of its tables, so both tables are emptied before the
    // path becomes the only name.
    if (!read) {
        entries.Reset(0);
        names.Reset(0);
        names.Push(fileName);
    } else if (names.Count() == 0) {
        // Named after its file, whatever name the file gives itself.
        names.Push(GetFileName(fileName));
    } else {
        names[0] = GetFileName(fileName);
    }

    // Finds the largest number that follows a class-name prefix in an object name; e.g. class
    // "Mesh" and object "Mesh12" give 12, so automatic names continue at 13.
    int32_t highest = 0;
    for (const PackageEntry& entry : entries) {
        // These indices lie within names, because ReadTables refused any index at or past the name
        // count and a refused file leaves no entries.
        const String& className = names[int(entry.classNameIndex)];
        const String& objectName = names[int(entry.objectNameIndex)];
        const int classLength = className.Length();
        if (objectName.Length() > classLength && className.Size() > 0 &&
            strncmp(objectName.c_str(), className.c_str(), size_t(classLength)) == 0) {
            const int candidate = atoi(objectName.c_str() + classLength);
            if (candidate > highest)
                highest = candidate;
        }
    }
    // Capped so the counter cannot pass INT_MAX.
    nameCounter = highest < INT_MAX ? highest + 1 : INT_MAX;
}

bool Package::ReadTables(Stream& stream)
{
    int32_t nameCount;
    if (!ReadTableCount(stream, kNameMinBytes, nameCount))
        return false;
    for (int32_t i = 0; i < nameCount; ++i) {
        String name;
        // One name that fails to read refuses the whole file.
        if (!ReadString(stream, name))
            return false;
        names.Push(name);
    }

    int32_t entryCount;
    if (!ReadTableCount(stream, kEntryMinBytes, entryCount))
        return false;
    for (int32_t i = 0; i < entryCount; ++i) {
        PackageEntry entry;
        if (!ReadU32(stream, entry.link) || !ReadU32(stream, entry.classNameIndex) ||
            !ReadU32(stream, entry.objectNameIndex))
            return false;
        // Only local entries (link 0) store size and offset; linked entries take three words.
        if (entry.link == 0 && (!ReadU32(stream, entry.size) || !ReadU32(stream, entry.fileOffset)))
            return false;
        const uint32_t limit = uint32_t(nameCount);
        // link is a name index as well, so it is checked against the same limit.
        if (entry.link >= limit || entry.classNameIndex >= limit || entry.objectNameIndex >= limit)
            return false;
        entries.Push(entry);
    }

    // Each local object's bytes end where the next one's begin; two entries
    // at one offset would build the same bytes twice.
    std::vector<std::pair<uint32_t, int>> starts;
    // Local entries are sorted by offset, so each one's bytes end at the next offset and the last
    // one's run to the end of the file (dataEnd 0); e.g. offsets 40, 100 and 300 get ends 100, 300
    // and 0.
    for (int i = 0; i < entries.Count(); ++i) {
        if (entries[i].link == 0)
            starts.emplace_back(entries[i].fileOffset, i);
    }
    std::sort(starts.begin(), starts.end());
    for (size_t i = 0; i < starts.size(); ++i) {
        if (i + 1 < starts.size() && starts[i + 1].first == starts[i].first)
            return false;
        entries[starts[i].second].dataEnd = i + 1 < starts.size() ? starts[i + 1].first : 0;
    }
    return true;
}

Package::~Package()
{
    // Only local entries are deleted, and only when deleteObjects is set; otherwise the objects
    // are left alive.
    if (deleteObjects) {
        for (PackageEntry& entry : entries) {
            if (entry.link == 0) {
                delete entry.object;
                entry.object = nullptr;
            }
        }
    }
}

const char* Package::NameText(uint32_t index) const
{
    // Gives empty text for an index outside the table or a name without text, so callers can
    // compare and print it without checks.
    if (index >= uint32_t(names.Count()) || !names[int(index)].c_str())
        return "";
    return names[int(index)].c_str();
}

int Package::AddName(const char* text)
{
    const String name(text ? text : "");
    // The first equal name wins, so duplicates already in the table stay where they are.
    const int found = names.Find(name);
    return found >= 0 ? found : names.Push(name);
}

Object* Package::LoadObject(int index, const char* className)
{
    if (index < 0 || index >= entries.Count())
        return nullptr;
    PackageEntry& entry = entries[index];
    // A loaded object is shared: each later request only adds to refCount.
    if (entry.object) {
        entry.refCount++;
        return entry.object;
    }
    if (entry.link != 0)
        return nullptr;

    Stream* file = OpenDataFile(fileName.c_str(), "rb");
    if (!file)
        return nullptr;
    const int size = file->GetSize();
    // The bytes end at dataEnd when it lies inside the file, and at the file's size otherwise;
    // e.g. offset 40 and dataEnd 100 in a 500-byte file give the window [40, 100).
    int end = size;
    if (entry.dataEnd != 0 && uint64_t(entry.dataEnd) < uint64_t(size))
        end = int(entry.dataEnd);
    // Refuses a negative size or an offset too close to the end to hold a name's count; e.g.
    // offset 97 with end 100 fails, since 97 + 4 > 100.
    if (size < 0 || uint64_t(entry.fileOffset) + kObjectMinBytes > uint64_t(end)) {
        delete file;
        return nullptr;
    }
    ObjectWindow stream(*file, int(entry.fileOffset), end);
    // An object whose name (the start of every object) is broken is not
    // handed out as if it had been read.
    String storedName;
    // The name is read once as a probe before any object exists, so a broken name costs no
    // creation.
    if (stream.Seek(int(entry.fileOffset), 0) != 0 || !ReadString(stream, storedName)) {
        delete file;
        return nullptr;
    }
    // A given className overrides the stored class name, so the caller can read the data as
    // another registered class.
    Object* object = GetClassRegistry().Create(String(className ? className : NameText(entry.classNameIndex)));
    if (!object) {
        delete file;
        return nullptr;
    }
    // The entry holds the object during Load and is cleared again when the reads ran short.
    entry.object = object;
    // Seeks back so the object's own Load reads the name again from the start.
    stream.Seek(int(entry.fileOffset), 0);
    object->Load(stream);
    // The window only refers to the file and is not read after this point, so the file can be
    // closed before the check.
    delete file;
    // Data that runs into the next object's bytes or past the file is damaged.
    if (stream.cutShort) {
        entry.object = nullptr;
        delete object;
        return nullptr;
    }
    // package and refCount are set only for an object that read within its bytes.
    object->package = this;
    entry.refCount++;
    return object;
}

Object* Package::FindObject(const char* className, const char* objectName, const char* loadAs)
{
    if (!className || !objectName)
        return nullptr;
    // Names are compared case-sensitively; a matching entry held by another package yields null
    // unless its object is already loaded.
    for (int i = 0; i < entries.Count(); ++i) {
        const PackageEntry& entry = entries[i];
        if (strcmp(NameText(entry.objectNameIndex), objectName) == 0 &&
            strcmp(NameText(entry.classNameIndex), className) == 0)
            return LoadObject(i, loadAs);
    }
    return nullptr;
}

Object* Package::CreateObject(const char* className, const char* objectName)
{
    if (!className)
        return nullptr;
    Object* object = GetClassRegistry().Create(String(className));
    if (!object)
        return nullptr;
    object->package = this;

    if (!objectName) {
        // e.g. class "Mesh" with nameCounter 13 names the object "Mesh13" and moves the counter to
        // 14; at INT_MAX the counter stays put.
        object->name = Format("%s%d", className, nameCounter);
        if (nameCounter < INT_MAX)
            nameCounter++;
    } else {
        object->name = String(objectName);
        for (PackageEntry& entry : entries) {
            // Only local entries can be taken over; a linked entry of the same name is passed by,
            // and a new local entry is added.
            if (entry.link != 0 || strcmp(NameText(entry.objectNameIndex), objectName) != 0)
                continue;
            // A class mismatch deletes the new object and leaves the entry as it was.
            if (strcmp(NameText(entry.classNameIndex), className) != 0) {
                delete object;
                return nullptr;
            }
            if (entry.object != object)
                delete entry.object;
            entry.object = object;
            entry.size = 0;
            // With fileOffset 0 the entry counts as made in memory, so ReleaseObject removes it
            // instead of keeping it for reloading.
            entry.fileOffset = 0;
            entry.dataEnd = 0;
            return object;
        }
    }

    PackageEntry entry;
    entry.object = object;
    entry.link = 0;
    entry.objectNameIndex = uint32_t(AddName(object->name.c_str()));
    // The class name is taken from the object itself, which may differ from the registered name
    // used to create it.
    entry.classNameIndex = uint32_t(AddName(object->GetClassName()));
    // A new entry starts at refCount 1 because the caller holds the object.
    entry.refCount = 1;
    entries.Push(entry);
    return object;
}

void Package::RemoveObject(Object* object)
{
    if (!object)
        return;
    for (int i = 0; i < entries.Count(); ++i) {
        if (entries[i].link == 0 && entries[i].object == object) {
            // RemoveAt shifts the later entries, so only the first match is removed and the loop
            // stops.
            entries.RemoveAt(i);
            break;
        }
    }
    // The object is deleted even when no entry held it.
    delete object;
}

void Package::DetachObject(Object* object)
{
    if (!object)
        return;
    for (PackageEntry& entry : entries) {
        if (entry.link == 0 && entry.object == object) {
            // Nothing is deleted; this is the step Object::DetachFromPackage relies on.
            entry.object = nullptr;
            return;
        }
    }
}

void Package::ReleaseObject(Object* object)
{
    if (!object)
        return;
    for (int i = 0; i < entries.Count();) {
        PackageEntry& entry = entries[i];
        if (entry.link == 0 && entry.object == object) {
            // A non-zero offset means the entry still has data in the file and stays loadable;
            // offset 0, as CreateObject leaves it, removes the entry.
            if (entry.fileOffset != 0) {
                entry.object = nullptr;
            } else {
                entries.RemoveAt(i);
                // i is not advanced, because RemoveAt moves the next entry into slot i.
                continue;
            }
        }
        ++i;
    }
    delete object;
}

void Package::Dump(LogFile& log)
{
    log.Printf("Dumping Package: %s (%d objects)\n", NameText(0), entries.Count());
    for (int i = 0; i < entries.Count(); ++i) {
        const PackageEntry& entry = entries[i];
        // link 0 prints this package's own name, and other links print the name of the package
        // that holds the entry.
        log.Printf("Object[%d]: %s:%s:%s (%d)\n", i, NameText(entry.link), NameText(entry.classNameIndex),
                   NameText(entry.objectNameIndex), int(entry.fileOffset));
    }
}

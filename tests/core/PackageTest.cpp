/*
 * Tests Package against byte images built in memory by MakePackage and served through the
 * MemoryFilesScope path space. The images hold a name table, then an entry table, then each local
 * entry's object bytes. Widget and Gadget are registered classes whose objects LoadObject,
 * FindObject and CreateObject build. gLiveWidgets counts live Widgets, so tests can check that
 * release, removal and a package with deleteObjects set free what was made. Other tests build
 * broken, truncated or overlapping images and require that the tables are refused or that no
 * object is handed out.
 */
#include "MemoryFiles.h"
#include "core/ClassRegistry.h"
#include "core/LogFile.h"
#include "core/Object.h"
#include "core/Package.h"
#include "core/StreamValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Incremented by each Widget constructor and decremented by each destructor; comparing it before
// and after shows whether objects were freed.
int gLiveWidgets = 0;

// A package class with data of its own after the name.
class Widget : public Object {
public:
    int32_t value = 0;
    Widget() { ++gLiveWidgets; }
    ~Widget() override { --gLiveWidgets; }
    // Object::Load reads the name first, then the int32 value, matching the layout ObjectBytes
    // writes.
    Stream& Load(Stream& stream) override { return ReadValue(Object::Load(stream), value); }
    Stream& Save(Stream& stream) override { return WriteValue(Object::Save(stream), value); }
    const char* GetClassName() const override { return "Widget"; }
};

class Gadget : public Object {
public:
    const char* GetClassName() const override { return "Gadget"; }
};

// Runs during static initialization, so both classes are registered before any test looks them up.
const bool gRegistered = [] {
    GetClassRegistry().Register("Widget", [] { return static_cast<Object*>(new Widget); });
    GetClassRegistry().Register("Gadget", [] { return static_cast<Object*>(new Gadget); });
    return true;
}();

// A link of 0 marks a local entry whose bytes are in this file. Any other link is a name index,
// such as 6 for "other.pkg" in the sample.
struct EntrySpec {
    uint32_t link;
    uint32_t classIndex;
    uint32_t objectIndex;
    Bytes data;   // object bytes placed after the tables (local entries)
};

// Writes the value little-endian, low byte first.
void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// The length counts the terminating NUL, which is written too: "w1" becomes 3, then 'w', '1' and
// 0.
void PutName(Bytes& b, const char* text)
{
    const uint32_t n = uint32_t(strlen(text)) + 1;
    PutU32(b, n);
    b.insert(b.end(), text, text + n);
}

// For a one-letter name this makes 10 bytes: 4 for the count, 2 for the name and 4 for the value.
Bytes ObjectBytes(const char* name, int32_t value)
{
    Bytes b;
    PutName(b, name);
    PutU32(b, uint32_t(value));
    return b;
}

// Tables first, then each local entry's data at the offset its entry gives.
Bytes MakePackage(const std::vector<const char*>& names, const std::vector<EntrySpec>& entries)
{
    Bytes tables;
    PutU32(tables, uint32_t(names.size()));
    for (const char* n : names)
        PutName(tables, n);
    // The table size must be known before any entry is written, so that offsets are absolute. It
    // covers the names, 4 bytes for the entry count, and 12 bytes per entry, or 20 for local
    // entries that also carry size and offset.
    size_t tableSize = tables.size() + 4;
    for (const EntrySpec& e : entries)
        tableSize += e.link == 0 ? 20 : 12;

    Bytes data;
    PutU32(tables, uint32_t(entries.size()));
    for (const EntrySpec& e : entries) {
        PutU32(tables, e.link);
        PutU32(tables, e.classIndex);
        PutU32(tables, e.objectIndex);
        if (e.link == 0) {
            PutU32(tables, uint32_t(e.data.size()));
            // Local data follows the tables in entry order, so each offset is the table size plus
            // the data already placed.
            PutU32(tables, uint32_t(tableSize + data.size()));
            data.insert(data.end(), e.data.begin(), e.data.end());
        }
    }
    tables.insert(tables.end(), data.begin(), data.end());
    return tables;
}

// names: 0 own name, 1 Widget, 2 w1, 3 Gadget, 4 door, 5 Door, 6 other.pkg
Bytes SamplePackage()
{
    return MakePackage({ "stored-name", "Widget", "w1", "Gadget", "door", "Door", "other.pkg" },
                       {
                           { 0, 1, 2, ObjectBytes("w1", 41) },
                           { 0, 3, 4, ObjectBytes("door", 0) },
                           { 0, 1, 5, ObjectBytes("Door", 42) },
                           { 6, 1, 2, {} },   // held by another package
                       });
}

// The last path component becomes the package name once the file loads.
constexpr const char* kPath = "../Data/Models/x.dhmdl";

class PackageTest : public ::testing::Test {
protected:
    // Each test gets a cleared path space with the memory opener installed; it is removed again
    // when the fixture ends.
    MemoryFilesScope files;
};

} // namespace

TEST_F(PackageTest, NamedAfterItsFileOrByTheWholePathWhenMissing)
{
    MemoryFiles()[kPath] = SamplePackage();
    Package found(kPath);
    EXPECT_STREQ(found.GetName().c_str(), "x.dhmdl");
    EXPECT_EQ(found.GetObjectCount(), 4);
    EXPECT_STREQ(found.fileName.c_str(), kPath);
    // deleteObjects starts at 0. Tests that leave loaded objects set it to 1, and
    // ReleaseRemoveAndDetach shows the package then frees them.
    EXPECT_EQ(found.deleteObjects, 0);

    // Without a file, the package is named by the whole path and has no entries, so every lookup
    // gives null.
    Package missing("../Data/Models/y.dhmdl");
    EXPECT_STREQ(missing.GetName().c_str(), "../Data/Models/y.dhmdl");
    EXPECT_EQ(missing.GetObjectCount(), 0);
    EXPECT_EQ(missing.FindObject("Widget", "w1"), nullptr);
    EXPECT_EQ(missing.LoadObject(0), nullptr);
}

TEST_F(PackageTest, NameCounterFollowsTheHighestNumberedName)
{
    struct Case {
        std::vector<const char*> names;
        std::vector<EntrySpec> entries;
        int counter;
    };
    // The counter is one more than the highest number after the class name, so "Zone3" and
    // "Zone11" give 12. A bare "Zone", another class's name, "Zone-4" or no entries give 1.
    // "Zone2147483647" stays at INT_MAX rather than stepping past it.
    const Case cases[] = {
        { { "p", "Zone", "Zone3", "Zone11" },
          { { 0, 1, 2, ObjectBytes("Zone3", 0) }, { 0, 1, 3, ObjectBytes("Zone11", 0) } },
          12 },
        { { "p", "Zone", "Zone" }, { { 0, 1, 2, {} } }, 1 },        // not longer than its class
        { { "p", "Zone", "Portal7" }, { { 0, 1, 2, {} } }, 1 },     // another class's name
        { { "p", "Zone", "Zone-4" }, { { 0, 1, 2, {} } }, 1 },
        { { "p", "Zone", "Zone2147483647" }, { { 0, 1, 2, {} } }, 2147483647 },
        { { "p" }, {}, 1 },
    };
    for (const Case& c : cases) {
        MemoryFiles()[kPath] = MakePackage(c.names, c.entries);
        Package p(kPath);
        EXPECT_EQ(p.nameCounter, c.counter) << c.names.back();
    }
}

TEST_F(PackageTest, ObjectsAreReadOnceAndThenShared)
{
    MemoryFiles()[kPath] = SamplePackage();
    Package p(kPath);
    // The constructor's open is counted already; loading an object must open the file once more.
    const int opensAfterTables = MemoryFileOpens();

    Object* first = p.LoadObject(2);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetClassName(), "Widget");
    EXPECT_STREQ(first->name.c_str(), "Door");
    EXPECT_EQ(static_cast<Widget*>(first)->value, 42);
    EXPECT_EQ(first->package, &p);
    EXPECT_EQ(MemoryFileOpens(), opensAfterTables + 1);

    // A second load hands back the same object and raises refCount to 2 without reading the file
    // again.
    EXPECT_EQ(p.LoadObject(2), first);
    EXPECT_EQ(p.entries[2].refCount, 2);
    EXPECT_EQ(MemoryFileOpens(), opensAfterTables + 1);   // not read again
    // deleteObjects is still 0, so the test frees the object itself.
    delete first;
}

TEST_F(PackageTest, FindObjectMatchesNamesExactly)
{
    MemoryFiles()[kPath] = SamplePackage();
    Package p(kPath);
    Object* door = p.FindObject("Gadget", "door");
    ASSERT_NE(door, nullptr);
    EXPECT_STREQ(door->name.c_str(), "door");
    // Class and object names are matched case-sensitively.
    EXPECT_EQ(p.FindObject("Gadget", "Door"), nullptr);
    EXPECT_EQ(p.FindObject("gadget", "door"), nullptr);

    // The third argument loads the entry as another class.
    Object* asGadget = p.FindObject("Widget", "w1", "Gadget");
    ASSERT_NE(asGadget, nullptr);
    EXPECT_STREQ(asGadget->GetClassName(), "Gadget");
    delete door;
    delete asGadget;
}

TEST_F(PackageTest, EntriesThatCannotYieldAnObject)
{
    // Entry 0 is held by other.pkg, entry 1 names an unregistered class, and entry 2 is a normal
    // Widget.
    MemoryFiles()[kPath] = MakePackage({ "p", "Widget", "w", "Unknown", "other.pkg" },
                                       {
                                           { 4, 1, 2, {} },
                                           { 0, 3, 2, ObjectBytes("w", 1) },
                                           { 0, 1, 2, ObjectBytes("w", 1) },
                                       });
    Package p(kPath);
    EXPECT_EQ(p.LoadObject(0), nullptr);   // held by another package
    EXPECT_EQ(p.LoadObject(1), nullptr);   // class not registered
    EXPECT_EQ(p.entries[1].object, nullptr);
    // Indices below 0 or at the entry count give null.
    EXPECT_EQ(p.LoadObject(-1), nullptr);
    EXPECT_EQ(p.LoadObject(3), nullptr);

    // The file is gone by the time the object is wanted.
    MemoryFiles().erase(kPath);
    // LoadObject opens the file again for object bytes, so once the file is gone the load fails
    // and the entry stays without an object.
    EXPECT_EQ(p.LoadObject(2), nullptr);
    EXPECT_EQ(p.entries[2].object, nullptr);
}

TEST_F(PackageTest, ObjectDataOutsideTheFileIsNotRead)
{
    Bytes bytes = MakePackage({ "p", "Widget", "w" }, { { 0, 1, 2, ObjectBytes("w", 5) } });
    // Entry offset sits after the 3 names and the entry header: patch it past the end.
    const size_t offsetAt = 4 + (4 + 2) + (4 + 7) + (4 + 2) + 4 + 16;
    // The offsets are exactly the file size, 3 bytes before the end for a 10-byte object, and a
    // value near 2^32 where offset plus size overflows 32 bits.
    for (uint32_t offset : { uint32_t(bytes.size()), uint32_t(bytes.size() - 3), 0xFFFFFFF0u }) {
        Bytes patched = bytes;
        for (int i = 0; i < 4; ++i)
            patched[offsetAt + size_t(i)] = uint8_t(offset >> (8 * i));
        MemoryFiles()[kPath] = patched;
        Package p(kPath);
        ASSERT_EQ(p.GetObjectCount(), 1);
        EXPECT_EQ(p.entries[0].fileOffset, offset);
        EXPECT_EQ(p.LoadObject(0), nullptr) << offset;
    }

    // The object's name runs past the end of the file, or lacks its terminator.
    const size_t objectAt = bytes.size() - 10;   // "w" with its count, then the value
    for (uint8_t nameCount : { uint8_t(200), uint8_t(1) }) {
        Bytes patched = bytes;
        // A count of 200 runs past the file. A count of 1 with 'w' in place of the NUL gives a
        // name without a terminator.
        patched[objectAt] = nameCount;
        if (nameCount == 1)
            patched[objectAt + 4] = 'w';   // a one-byte name without its NUL
        MemoryFiles()[kPath] = patched;
        Package p(kPath);
        ASSERT_EQ(p.GetObjectCount(), 1);
        EXPECT_EQ(p.LoadObject(0), nullptr) << int(nameCount);
        EXPECT_EQ(p.entries[0].object, nullptr);
    }
}

TEST_F(PackageTest, CreateObjectNamesAndTakesOverEntries)
{
    MemoryFiles()[kPath] = SamplePackage();
    Package fresh("../none.pkg");
    // A package without a file starts its counter at 1.
    EXPECT_EQ(fresh.nameCounter, 1);
    Object* a = fresh.CreateObject("Widget");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name.c_str(), "Widget1");
    EXPECT_EQ(a->package, &fresh);
    EXPECT_STREQ(fresh.CreateObject("Widget")->name.c_str(), "Widget2");
    ASSERT_EQ(fresh.GetObjectCount(), 2);
    EXPECT_EQ(fresh.entries[0].refCount, 1);
    EXPECT_STREQ(fresh.names[fresh.entries[0].classNameIndex].c_str(), "Widget");
    // Both entries point at one "Widget" name in the table instead of adding it twice.
    EXPECT_EQ(fresh.entries[0].classNameIndex, fresh.entries[1].classNameIndex);   // the name is shared
    EXPECT_EQ(fresh.CreateObject("NoSuchClass"), nullptr);
    // Set so the package frees the two Widgets it created.
    fresh.deleteObjects = 1;

    Package p(kPath);
    // An existing entry of the same class and name is reused: its object is replaced and its file
    // offset and size are cleared, so the count stays 4.
    Object* door = p.CreateObject("Widget", "Door");   // takes over entry 2
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(p.GetObjectCount(), 4);
    EXPECT_EQ(p.entries[2].object, door);
    EXPECT_EQ(p.entries[2].fileOffset, 0u);
    EXPECT_EQ(p.entries[2].size, 0u);
    // "door" already exists as a Gadget, so asking for a Widget of that name is refused.
    EXPECT_EQ(p.CreateObject("Widget", "door"), nullptr);   // entry 1 is a Gadget
    // A new name appends a fifth entry that FindObject then returns.
    Object* extra = p.CreateObject("Gadget", "extra");
    EXPECT_EQ(p.GetObjectCount(), 5);
    EXPECT_EQ(p.FindObject("Gadget", "extra"), extra);
    p.deleteObjects = 1;
}

TEST_F(PackageTest, ReleaseRemoveAndDetach)
{
    MemoryFiles()[kPath] = SamplePackage();
    const int liveBefore = gLiveWidgets;
    {
        Package p(kPath);
        Object* fromFile = p.LoadObject(0);
        Object* inMemory = p.CreateObject("Widget", "made");
        ASSERT_EQ(p.GetObjectCount(), 5);

        // Both objects are freed, as gLiveWidgets shows, but only the entry created in memory is
        // removed.
        p.ReleaseObject(fromFile);   // an entry with file data only forgets it
        EXPECT_EQ(p.GetObjectCount(), 5);
        EXPECT_EQ(p.entries[0].object, nullptr);
        p.ReleaseObject(inMemory);   // an entry made in memory goes
        EXPECT_EQ(p.GetObjectCount(), 4);
        EXPECT_EQ(gLiveWidgets, liveBefore);

        Object* again = p.LoadObject(0);
        ASSERT_NE(again, nullptr);
        // Detaching clears the entry's pointer, so deleting the object is left to the caller.
        again->DetachFromPackage();
        EXPECT_EQ(p.entries[0].object, nullptr);
        delete again;

        Object* door = p.LoadObject(2);
        // Removal frees the object and shifts later entries down, so the old entry 3, linked to 6,
        // is now entry 2.
        p.RemoveObject(door);
        ASSERT_EQ(p.GetObjectCount(), 3);
        EXPECT_EQ(p.entries[2].link, 6u);   // ordered removal
        EXPECT_EQ(gLiveWidgets, liveBefore);
    }
    {
        Package p(kPath);
        p.LoadObject(0);
        p.LoadObject(2);
        EXPECT_EQ(gLiveWidgets, liveBefore + 2);
        // With deleteObjects set, destroying the package frees both loaded Widgets.
        p.deleteObjects = 1;
    }
    EXPECT_EQ(gLiveWidgets, liveBefore);
}

// The dump is meant for the log, which keeps nothing: it shows nothing to the
// administrator and only reads the tables, so no object is created or counted.
TEST_F(PackageTest, DumpShowsNothingAndLoadsNothing)
{
    MemoryFiles()[kPath] = SamplePackage();
    Package p(kPath);
    // Entry 0 is loaded so the dump meets one entry with an object and three without.
    ASSERT_NE(p.LoadObject(0), nullptr);
    const int liveBefore = gLiveWidgets;
    Package missing("../Data/Models/none.dhmdl");  // no tables at all
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    p.Dump(gLog);
    missing.Dump(gLog);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(gLiveWidgets, liveBefore);
    ASSERT_EQ(p.GetObjectCount(), 4);
    // Dumping did not take another reference or build any other entry.
    EXPECT_EQ(p.entries[0].refCount, 1);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(p.entries[i].object, nullptr) << i;
    EXPECT_EQ(missing.GetObjectCount(), 0);
    p.deleteObjects = 1;
}

TEST_F(PackageTest, EmptyNameTable)
{
    // An empty name table is still accepted and named after the file.
    MemoryFiles()[kPath] = MakePackage({}, {});
    Package empty(kPath);
    EXPECT_STREQ(empty.GetName().c_str(), "x.dhmdl");
    EXPECT_EQ(empty.GetObjectCount(), 0);

    // Entries that name nothing are refused with the whole file.
    MemoryFiles()[kPath] = MakePackage({}, { { 0, 0, 0, ObjectBytes("a", 1) } });
    Package refused(kPath);
    EXPECT_STREQ(refused.GetName().c_str(), kPath);
    EXPECT_EQ(refused.GetObjectCount(), 0);
}

TEST_F(PackageTest, BrokenTablesRefuseTheWholeFile)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Counts larger than the data behind them: 0x7FFFFFFF names, then one name followed by
    // 0x10000000 entries.
    Bytes hugeNames;
    PutU32(hugeNames, 0x7FFFFFFF);
    PutName(hugeNames, "a");
    Bytes hugeEntries;
    PutU32(hugeEntries, 1);
    PutName(hugeEntries, "a");
    PutU32(hugeEntries, 0x10000000);
    PutU32(hugeEntries, 0);
    // One name of length 2 whose bytes "ab" have no NUL, then one name claiming 1000 bytes with
    // only one present.
    Bytes noTerminator;
    PutU32(noTerminator, 1);
    PutU32(noTerminator, 2);
    noTerminator.push_back('a');
    noTerminator.push_back('b');
    PutU32(noTerminator, 0);
    Bytes longName;
    PutU32(longName, 1);
    PutU32(longName, 1000);
    longName.push_back(0);
    const Case cases[] = {
        { "huge name count", hugeNames },
        { "huge entry count", hugeEntries },
        { "name without terminator", noTerminator },
        { "name longer than the file", longName },
        { "class index outside", MakePackage({ "p", "Widget" }, { { 0, 2, 1, ObjectBytes("w", 0) } }) },
        { "object index outside", MakePackage({ "p", "Widget" }, { { 0, 1, 0xFFFFFFFF, ObjectBytes("w", 0) } }) },
        { "link outside", MakePackage({ "p", "Widget" }, { { 9, 1, 1, {} } }) },
    };
    for (const Case& c : cases) {
        MemoryFiles()[kPath] = c.bytes;
        Package p(kPath);
        // Any refused table leaves no entries and the whole path as the name.
        EXPECT_EQ(p.GetObjectCount(), 0) << c.what;
        EXPECT_STREQ(p.GetName().c_str(), kPath) << c.what;
        EXPECT_EQ(p.LoadObject(0), nullptr) << c.what;
    }

    // Negative counts are empty tables, as in any file.
    Bytes negative;
    // Counts with the high bit set read as negative, are taken as empty tables, and the file is
    // accepted.
    PutU32(negative, 0xFFFFFFFF);
    PutU32(negative, 0x80000000);
    MemoryFiles()[kPath] = negative;
    Package p(kPath);
    EXPECT_STREQ(p.GetName().c_str(), "x.dhmdl");
    EXPECT_EQ(p.GetObjectCount(), 0);
}

TEST_F(PackageTest, EveryTruncationAndCorruptionFailsCleanly)
{
    const Bytes good = SamplePackage();
    const int liveBefore = gLiveWidgets;
    // Checks that at least one name exists and that every entry's indices fall inside the name
    // table, then loads, finds and dumps. deleteObjects frees whatever was built, so gLiveWidgets
    // must end where it began.
    auto exercise = [&](const Bytes& bytes) {
        MemoryFiles()[kPath] = bytes;
        Package p(kPath);
        p.deleteObjects = 1;
        ASSERT_GE(p.names.Count(), 1);
        for (int i = 0; i < p.GetObjectCount(); ++i) {
            ASSERT_LT(p.entries[i].classNameIndex, uint32_t(p.names.Count()));
            ASSERT_LT(p.entries[i].objectNameIndex, uint32_t(p.names.Count()));
            p.LoadObject(i);
        }
        p.FindObject("Widget", "w1");
        p.Dump(gLog);
    };
    for (size_t length = 0; length < good.size(); ++length)
        exercise(Bytes(good.begin(), good.begin() + long(length)));
    // Every byte is replaced in turn by 0x00, 0x7F, 0x80 and 0xFF, the edges of the signed and
    // unsigned byte ranges.
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t bad : { uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF) }) {
            Bytes corrupted = good;
            corrupted[at] = bad;
            exercise(corrupted);
        }
    }
    EXPECT_EQ(gLiveWidgets, liveBefore);
}

// Entries that all name one object would build it once per entry; the
// objects of a file may only lie one after another.
TEST_F(PackageTest, EntriesSharingOrOverrunningObjectBytesAreRefused)
{
    // Three local entries whose data follows the tables in entry order.
    const Bytes good = MakePackage({ "p", "Widget", "a", "b", "c" },
                                   {
                                       { 0, 1, 2, ObjectBytes("a", 1) },
                                       { 0, 1, 3, ObjectBytes("b", 2) },
                                       { 0, 1, 4, ObjectBytes("c", 3) },
                                   });
    // Count 4, "p" 6, "Widget" 11, "a", "b" and "c" 6 each, and the entry count 4 give 43. Each
    // entry is 20 bytes, with its offset at byte 16 of the entry.
    const size_t entriesAt = 4 + 6 + 11 + 6 + 6 + 6 + 4;
    auto offsetOf = [&](const Bytes& b, int entry) {
        const size_t at = entriesAt + size_t(entry) * 20 + 16;
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    };
    auto withOffsets = [&](std::vector<uint32_t> offsets) {
        Bytes b = good;
        for (size_t e = 0; e < offsets.size(); ++e) {
            for (int i = 0; i < 4; ++i)
                b[entriesAt + e * 20 + 16 + size_t(i)] = uint8_t(offsets[e] >> (8 * i));
        }
        return b;
    };
    const uint32_t a = offsetOf(good, 0), b = offsetOf(good, 1), c = offsetOf(good, 2);
    // Each object is 10 bytes, so the objects lie back to back.
    ASSERT_EQ(b - a, 10u);
    ASSERT_EQ(c - b, 10u);

    struct Case {
        const char* what;
        Bytes bytes;
        int entries;                // after reading the tables
        std::vector<int> values;    // per entry, -1 when no object is handed out
    };
    // Reordered but disjoint offsets are accepted. Any shared offset refuses the whole table.
    // Overlapping ranges keep the table, but neither overlapping entry yields an object, while c
    // still loads.
    const Case cases[] = {
        { "written in entry order", good, 3, { 1, 2, 3 } },
        { "entry order differs from file order", withOffsets({ c, a, b }), 3, { 3, 1, 2 } },
        { "two entries at one offset", withOffsets({ a, a, c }), 0, { -1, -1, -1 } },
        { "every entry at one offset", withOffsets({ b, b, b }), 0, { -1, -1, -1 } },
        // b starts inside a's bytes: a would read into b's, b is whole.
        { "an object overrunning the next", withOffsets({ a, a + 6, c }), 3, { -1, -1, 3 } },
    };
    for (const Case& k : cases) {
        MemoryFiles()[kPath] = k.bytes;
        Package p(kPath);
        p.deleteObjects = 1;
        ASSERT_EQ(p.GetObjectCount(), k.entries) << k.what;
        for (int i = 0; i < k.entries; ++i) {
            Widget* w = static_cast<Widget*>(p.LoadObject(i));
            // -1 means the load gives null and the entry keeps no object.
            if (k.values[size_t(i)] < 0) {
                EXPECT_EQ(w, nullptr) << k.what << " entry " << i;
                EXPECT_EQ(p.entries[i].object, nullptr) << k.what;
            } else {
                ASSERT_NE(w, nullptr) << k.what << " entry " << i;
                EXPECT_EQ(w->value, k.values[size_t(i)]) << k.what;
            }
        }
    }
}

// An object that tries to read past its own bytes, or to seek out of them,
// gets nothing from its neighbours.
class Greedy : public Object {
public:
    int32_t first = 0;
    int seekBack = 0;
    int seekPast = 0;
    Stream& Load(Stream& stream) override
    {
        // The start is recorded so the seek below can aim one byte before this object's bytes; in
        // the test both seeks return -1, and the final read must come from this object's own
        // bytes.
        const int start = stream.Tell();
        Object::Load(stream);
        seekBack = stream.Seek(start - 1, 0);
        seekPast = stream.Seek(stream.GetSize() + 1, 0);
        return ReadValue(stream, first);
    }
    const char* GetClassName() const override { return "Greedy"; }
};

TEST_F(PackageTest, AnObjectReadsOnlyItsOwnBytes)
{
    // The function-local static registers Greedy once, however often the test runs.
    static const bool registered = [] {
        GetClassRegistry().Register("Greedy", [] { return static_cast<Object*>(new Greedy); });
        return true;
    }();
    (void)registered;
    // The first object is only a name; its value would be the second's name count.
    Bytes nameOnly;
    // With only a name, reading the value would need bytes beyond this object, so the load fails
    // while the Widget after it still loads with 9.
    PutName(nameOnly, "g");
    MemoryFiles()[kPath] = MakePackage({ "p", "Greedy", "g", "Widget", "w" },
                                       { { 0, 1, 2, nameOnly }, { 0, 3, 4, ObjectBytes("w", 9) } });
    Package p(kPath);
    p.deleteObjects = 1;
    EXPECT_EQ(p.LoadObject(0), nullptr);
    Widget* w = static_cast<Widget*>(p.LoadObject(1));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->value, 9);

    Bytes whole = nameOnly;
    // With the value present, the load succeeds and both out-of-range seeks report -1.
    PutU32(whole, 77);
    MemoryFiles()[kPath] = MakePackage({ "p", "Greedy", "g", "Widget", "w" },
                                       { { 0, 1, 2, whole }, { 0, 3, 4, ObjectBytes("w", 9) } });
    Package q(kPath);
    q.deleteObjects = 1;
    Greedy* g = static_cast<Greedy*>(q.LoadObject(0));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->first, 77);
    EXPECT_EQ(g->seekBack, -1);
    EXPECT_EQ(g->seekPast, -1);
}

#pragma once

#include "core/Array.h"
#include "core/HashMap.h"
#include "core/String.h"

#include <cstdint>

class LogFile;
class Object;
class Stream;

struct PackageEntry {
    uint32_t size = 0;         // kept as read; nothing interprets it
    uint32_t fileOffset = 0;   // where the object's data starts in the package file
    Object* object = nullptr;  // null until loaded or created
    int32_t refCount = 0;      // times LoadObject handed the object out
    uint32_t link = 0;         // names index of the package that holds the object; 0 = this file
    uint32_t classNameIndex = 0;
    uint32_t objectNameIndex = 0;
    // End of the bytes the object may read: the next local entry's offset
    // (0 = the end of the file). Set when the tables are read.
    uint32_t dataEnd = 0;
};

// A file of named, class-tagged objects that are created and read one at a
// time, on first request, through the class registry.
//
// File format (u32 little-endian, no header): the name count and the names
// (each a u32 count including the NUL, then the text and its NUL; a count of
// 0 is an empty name), then the entry count and the entries (link, class name
// index, object name index, and for a local entry - link 0 - size and file
// offset). A count below 1 leaves its table empty.
//
// Package files come with downloaded data, so the reader trusts nothing in
// them: every count must fit in the bytes that remain, every name must carry
// its terminator, every name index must lie in the name table. A file that
// breaks any of these is refused whole, as if it could not be opened.
// Objects are laid one after another: no two local entries share an offset
// (else refused whole), and an object is read only from its offset up to the
// next local entry's offset, so the objects built from a file never read a
// byte twice and stay in proportion to the file (entries that all name one
// large object would otherwise multiply it). An object whose reads run past
// its bytes is not handed out.
class Package {
public:
    Array<String> names;           // names[0] is the package's own name
    Array<PackageEntry> entries;
    int32_t nameCounter = 0;       // next number for automatically named objects
    uint8_t deleteObjects = 0;     // destroying the package deletes its local objects
    String fileName;               // every object load reopens this path

    // Reads the tables of the file at path (through the path space). The
    // package is named after its file; a file that does not open or is
    // refused gives an empty package named by the whole path.
    explicit Package(const char* path);
    explicit Package(const String& path) : Package(path.c_str()) {}
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    const String& GetName() const { return names[0]; }
    int GetObjectCount() const { return entries.Count(); }
    // Index of the first name equal to the text; appended when absent.
    int AddName(const char* text);

    // The object of an entry, created and read on first request (as the
    // given class, or as the stored class name when null); later requests
    // only count. Null for an index outside the table, an entry held by
    // another package, an unknown class or a file that no longer opens.
    Object* LoadObject(int index, const char* className = nullptr);
    // LoadObject of the first entry with exactly these class and object names.
    Object* FindObject(const char* className, const char* objectName, const char* loadAs = nullptr);
    // A new object of a registered class, named "<class><n>" when no name is
    // given. A local entry of the same name is taken over when its class
    // matches; with another class nothing is created (null).
    Object* CreateObject(const char* className, const char* objectName = nullptr);
    // Removes the first local entry holding the object and deletes the object.
    void RemoveObject(Object* object);
    // Forgets the object in the first local entry holding it; the object lives on.
    void DetachObject(Object* object);
    // Every local entry holding the object forgets it (entries with file data)
    // or goes (entries made in memory); the object is deleted.
    void ReleaseObject(Object* object);
    void Dump(LogFile& log);

private:
    bool ReadTables(Stream& stream);
    const char* NameText(uint32_t index) const;
};

// Loaded packages by path; the Engine owns one.
using PackageCache = HashMap<String, Package*, 64>;

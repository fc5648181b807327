#pragma once

#include "core/Array.h"
#include "core/HashMap.h"
#include "core/String.h"

class Stream;

// String keys to String values; keys are not unique (the newest wins on lookup).
using StringMap = HashMap<String, String, 16>;

struct IniSection {
    String name;   // lower case
    StringMap keys;

    explicit IniSection(const String& sectionName) : name(sectionName) {}
};

// Sectioned "key = value" text files. Keys and values read from a file are
// held in lower case; lines before the first header belong to "<null>".
// A key given twice keeps both entries: lookups see the later one, and Save
// writes both in their order.
class IniFile {
public:
    static constexpr const char* kNoSection = "<null>";

    IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Reads the file through the path space and adds its sections and keys;
    // false (nothing added) when it does not open.
    bool Load(const char* path);
    bool Load(const String& path) { return Load(path.c_str()); }
    // Adds the sections and keys of the text from the stream's position on.
    void Load(Stream& stream);

    // Writes every section to a disk file, under the path as Load reads it
    // (backslashes as slashes, lower case); false when it cannot be written.
    bool Save(const char* path) const;
    bool Save(const String& path) const { return Save(path.c_str()); }
    // The disk file Save writes for path: slashes only, lower case.
    static String GetSaveDiskPath(const char* path);

    // Stores the value under the key in the section of exactly that name
    // (appended when missing). A key already present gets a second entry.
    void SetValue(const char* section, const char* key, const char* value);
    // Section (null: "<null>") and key are compared in lower case. The value's
    // text, owned by this object, or null when the key, the section or the
    // entry is missing.
    const char* GetValue(const char* section, const char* key);
    // atoi of the value; 0 when missing.
    int GetInt(const char* section, const char* key);

    int SectionCount() const { return sections.Count(); }
    const IniSection& SectionAt(int i) const { return sections[i]; }

private:
    IniSection* FindSection(const char* name);
    void ParseLine(char* line, String& current);

    Array<IniSection> sections;
};

#include "core/IniFile.h"

#include "core/DataFile.h"
#include "core/Stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The line reader delivers at most this many characters per call.
constexpr int kMaxLine = 1023;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Consumes the rest of a line that the line reader gave up on, so that the
// lines after it are still read.
void SkipRestOfLine(Stream& stream)
{
    for (;;) {
        const int c = stream.GetC();
        if (c == -1 || c == '\n')
            return;
        if (c == '\r') {
            stream.GetC();   // the line reader takes a CR as the first half of CR LF
            return;
        }
    }
}

} // namespace

bool IniFile::Load(const char* path)
{
    Stream* stream = OpenDataFile(path, "rb");
    if (!stream)
        return false;
    Load(*stream);
    delete stream;
    return true;
}

void IniFile::Load(Stream& stream)
{
    String current(kNoSection);
    char line[kMaxLine + 2];
    for (;;) {
        const int before = stream.Tell();
        const int length = stream.ReadLine(line, kMaxLine);
        if (length == 0) {
            // The end of the data (nothing was read), or a line too long for
            // the reader: that line is dropped and reading goes on after it.
            if (stream.Tell() <= before)
                break;
            SkipRestOfLine(stream);
            continue;
        }
        line[length] = '\0';
        ParseLine(line, current);
    }
}

void IniFile::ParseLine(char* line, String& current)
{
    char* p = line;
    while (IsBlank(*p))
        ++p;
    if (*p == '\0' || (p[0] == '/' && p[1] == '/'))
        return;

    if (*p == '[') {
        char* name = p + 1;
        char* end = name;
        while (*end && *end != ']' && *end != '\r' && *end != '\n')
            ++end;
        *end = '\0';
        if (*name) {
            current = String(StrLower(name));
        }
        return;
    }

    char* equals = strchr(p, '=');
    if (!equals)
        return;
    char* keyEnd = equals;
    while (keyEnd > p && IsBlank(keyEnd[-1]))
        --keyEnd;
    *keyEnd = '\0';

    char* value = equals + 1;
    while (IsBlank(*value))
        ++value;
    char* valueEnd = value + strlen(value);
    while (valueEnd > value && (IsBlank(valueEnd[-1]) || valueEnd[-1] == '\r' || valueEnd[-1] == '\n'))
        --valueEnd;
    *valueEnd = '\0';

    if (*p == '\0' || *value == '\0')
        return;
    SetValue(current.c_str(), StrLower(p), StrLower(value));
}

IniSection* IniFile::FindSection(const char* name)
{
    for (IniSection& section : sections)
        if (section.name.c_str() && strcmp(section.name.c_str(), name) == 0)
            return &section;
    return nullptr;
}

void IniFile::SetValue(const char* section, const char* key, const char* value)
{
    if (!key || !value)
        return;
    if (!section)
        section = kNoSection;
    IniSection* target = FindSection(section);
    if (!target) {
        const int i = sections.Add(1);
        target = new (&sections[i]) IniSection(String(section));
    }
    *target->keys.Set(String(key)) = String(value);
}

const char* IniFile::GetValue(const char* section, const char* key)
{
    if (!key)
        return nullptr;
    String name(section ? section : kNoSection);
    name.MakeLower();
    IniSection* found = FindSection(name.c_str());
    if (!found)
        return nullptr;
    String lowerKey(key);
    lowerKey.MakeLower();
    const String* value = found->keys.Find(lowerKey);
    return value ? value->c_str() : nullptr;
}

int IniFile::GetInt(const char* section, const char* key)
{
    const char* value = GetValue(section, key);
    return value ? atoi(value) : 0;
}

String IniFile::GetSaveDiskPath(const char* path)
{
    // Where Load will look for it: the path space reaches the disk through
    // lower-cased paths with slashes only.
    String diskPath(path ? path : "");
    for (char* p = diskPath.At(0); p && *p; ++p)
        if (*p == '\\')
            *p = '/';
    diskPath.MakeLower();
    return diskPath;
}

bool IniFile::Save(const char* path) const
{
    if (!path || !*path)
        return false;
    // A disk file of its own, not a path-space file: editors write these in
    // place.
    String diskPath = GetSaveDiskPath(path);
    FILE* fp = fopen(diskPath.c_str(), "w");
    if (!fp)
        return false;
    for (const IniSection& section : sections) {
        fprintf(fp, "[%s]\n", section.name.Text());
        for (int i = 0; i < section.keys.EntryCount(); ++i) {
            const StringMap::Entry& entry = section.keys.EntryAt(i);
            fprintf(fp, "%s = %s\n", entry.key.Text(),
                    entry.value.Text());
        }
        fprintf(fp, "\n");
    }
    // A write that did not reach the disk is no successful save.
    const bool written = !ferror(fp);
    return fclose(fp) == 0 && written;
}

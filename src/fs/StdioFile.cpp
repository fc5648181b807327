/*
 * Wraps a stdio FILE behind the Stream interface. Open or Adopt store the name and the handle.
 * Read, Write, Seek and the line and size helpers all act on that handle, and they return 0 or -1
 * once it is closed. Close releases the handle, and the destructor also runs it after the file has
 * left its owner's list.
 */
#include "fs/StdioFile.h"

#include "core/Crc.h"
#include "fs/FileSystem.h"

#include <cstring>

StdioFile::StdioFile()
{
    name[0] = 0;
}

StdioFile::~StdioFile()
{
    Detach();
    // Calling StdioFile::Close by name closes fp directly; a null fp, as MemFile keeps, makes it
    // do nothing.
    StdioFile::Close();
}

void StdioFile::Detach()
{
    if (owner)
        owner->RemoveOpenFile(this);
}

bool StdioFile::SetName(const char* newName)
{
    if (!newName || std::strlen(newName) > static_cast<size_t>(kMaxPathLength)) {
        // On failure the name is cleared, so a name from an earlier open never survives a rejected
        // one.
        name[0] = 0;
        return false;
    }
    std::strcpy(name, newName);
    return true;
}

bool StdioFile::Open(const char* newName, const char* mode)
{
    // The previous handle is closed first, so a failed open leaves the file closed rather than
    // still on the old handle.
    Close();
    if (!SetName(newName) || !mode)
        return false;
    fp = std::fopen(name, mode);
    return fp != nullptr;
}

bool StdioFile::Adopt(FILE* handle, const char* newName)
{
    Close();
    if (!handle)
        return false;
    if (!SetName(newName)) {
        std::fclose(handle);
        return false;
    }
    fp = handle;
    return true;
}

void StdioFile::Close()
{
    if (fp) {
        std::fclose(fp);
        fp = nullptr;
    }
}

int StdioFile::Read(void* buffer, int count)
{
    if (!fp || count <= 0)
        return 0;
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), fp));
}

int StdioFile::ReadBlock(void* buffer, int count)
{
    return StdioFile::Read(buffer, count);
}

int StdioFile::Write(const void* buffer, int count)
{
    if (!fp || count < 0)
        return 0;
    if (count == 0)
        return 0;
    return static_cast<int>(std::fwrite(buffer, static_cast<size_t>(count), 1, fp));
}

void StdioFile::Flush()
{
    if (fp)
        std::fflush(fp);
}

int StdioFile::Tell()
{
    if (!fp)
        return 0;
    return static_cast<int>(std::ftell(fp));
}

int StdioFile::Seek(int offset, int whence)
{
    if (!fp || whence < 0 || whence > 2)
        return -1;
    // whence 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END; any other value returns -1 without
    // seeking.
    static const int kWhence[3] = { SEEK_SET, SEEK_CUR, SEEK_END };
    return std::fseek(fp, offset, kWhence[whence]) == 0 ? 0 : -1;
}

int StdioFile::GetC()
{
    if (!fp)
        return -1;
    int c = std::getc(fp);
    return c == EOF ? -1 : c;
}

int StdioFile::ReadLine(char* buffer, int max)
{
    int i = 0;
    while (i < max) {
        // At end of input the text read so far is terminated and its length returned: "ab"
        // followed by end of file gives buffer "ab" and 2.
        if (Read(buffer + i, 1) < 1) {
            buffer[i] = 0;
            return i;
        }
        if (buffer[i] == '\r') {
            // A CR is taken as the first half of CR LF: the next byte goes.
            buffer[i] = '\n';
            buffer[i + 1] = 0;
            char discard;
            Read(&discard, 1);
            return i + 1;
        }
        if (buffer[i] == '\n') {
            buffer[i + 1] = 0;
            return i + 1;
        }
        ++i;
    }
    // A line that fills max bytes without a newline returns 0.
    return 0;
}

int StdioFile::GetSize()
{
    // The size is found by seeking to the end and back, so the position is kept: at offset 10 of a
    // 100-byte file it returns 100 and leaves the position at 10.
    int old = Tell();
    Seek(0, 2);
    int size = Tell();
    Seek(old, 0);
    return size;
}

bool StdioFile::IsValid()
{
    return true;
}

bool StdioFile::IsInMemory()
{
    return false;
}

FILE* StdioFile::GetHandle()
{
    return fp;
}


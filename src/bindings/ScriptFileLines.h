#pragma once

#include "core/Stream.h"
#include "fs/FileSystem.h"

// Reads a file of the path space line by line for the script entries that
// hand lines to the scripts: each line (at most 1024 bytes, its line end a
// single line feed) goes to visit(line, length) until that returns false. A
// longer line, like the end of the file, ends the reading; a missing path or
// a file that does not open gives no line.
template <typename Visitor>
void ForEachScriptFileLine(const char* path, Visitor visit)
{
    constexpr int kLineBufferSize = 1024;
    Stream* stream = path ? gFileSystem.Open(path, "rb") : nullptr;
    if (!stream)
        return;
    char line[kLineBufferSize + 1];
    int length = 0;
    while ((length = stream->ReadLine(line, kLineBufferSize)) > 0) {
        if (!visit(line, length))
            break;
    }
    gFileSystem.Close(stream);
}

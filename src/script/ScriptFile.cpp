#include "script/Script.h"

#include "core/Stream.h"
#include "fs/FileSystem.h"

bool ReadScriptFile(const char* path, std::string* text)
{
    Stream* stream = gFileSystem.Open(path, "rb");
    if (!stream)
        return false;
    // The whole file, however long: a cut script would run as something else.
    text->clear();
    char block[65536];
    for (;;) {
        int count = stream->Read(block, static_cast<int>(sizeof(block)));
        if (count <= 0)
            break;
        text->append(block, static_cast<size_t>(count));
    }
    gFileSystem.Close(stream);
    return true;
}

// FS: directories, files, packs and zip archives for the game scripts.
//
// Open files and mounted packs reach the scripts as handles of the handle
// table, never as addresses: a handle closed or unregistered once, or one a
// script made up, resolves to null and the entry does nothing.
//
// Entries that work on the disk (directories, file deletion, packing a
// directory and unpacking a pack) turn the script's path into a disk path by
// the file system's rule, so what they make is found again through it.
// A missing path makes an entry do nothing and answer its failure value.
#include "bindings/ScriptLibraries.h"

#include "bindings/ScriptFileLines.h"
#include "bindings/ScriptHandles.h"
#include "core/Array.h"
#include "core/Stream.h"
#include "core/String.h"
#include "fs/FileSystem.h"
#include "fs/PakArchive.h"
#include "script/Script.h"

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

Stream* FileArg(Script& script, int position)
{
    return static_cast<Stream*>(ScriptHandles::Resolve(script.GetPointer(position, nullptr), ScriptHandles::KindFile));
}

// Made once every argument is read: an argument error skips destructors.
std::string DiskPathOf(const char* path)
{
    return path ? GetDiskPath(path) : std::string();
}

int CreateDirectory(lua_State* L)
{
    Script script(L, 0);
    const char* path = script.GetString(1, nullptr);
    script.PushInt(path && gFileSystem.MakeDirectory(path) ? 0 : -1);
    return 1;
}

int FindFiles(lua_State* L)
{
    Script script(L, 0);
    const char* pattern = script.GetString(1, nullptr);
    const int flags = (script.GetInt(2, 0) ? kFindFiles : 0) | (script.GetInt(3, 0) ? kFindDirectories : 0);
    Array<String> names;
    if (pattern && flags)
        gFileSystem.FindFiles(pattern, names, flags);
    const int table = script.NewTable();
    for (int i = 0; i < names.Count(); ++i) {
        script.PushInt(i + 1);
        script.PushString(names[i].Text());
        script.SetTable(table);
    }
    return 1;
}

// Deletes the files of the directory whose names hold a dot; the text is
// used as written, so it ends with a slash to name the directory's files.
int DeleteFiles(lua_State* L)
{
    Script script(L, 0);
    const char* directory = script.GetString(1, nullptr);
    if (!directory)
        return 0;
    Array<String> names;
    gFileSystem.FindFiles((std::string(directory) + "*.*").c_str(), names, kFindFiles);
    for (int i = 0; i < names.Count(); ++i) {
        const std::string path = GetDiskPath((std::string(directory) + names[i].Text()).c_str());
        if (!path.empty())
            unlink(path.c_str());
    }
    return 0;
}

// Runs the first line of the file that holds "BaseObj" as script text.
int GetBaseObjInfo(lua_State* L)
{
    Script script(L, 0);
    ForEachScriptFileLine(script.GetString(1, nullptr), [](const char* line, int) {
        if (!std::strstr(line, "BaseObj"))
            return true;
        gScript.DoString("%s", line);
        return false;
    });
    return 0;
}

int CreatePack(lua_State* L)
{
    Script script(L, 0);
    const char* packText = script.GetString(1, nullptr);
    const char* directoryText = script.GetString(2, nullptr);
    const bool compress = script.GetBool(3, false);
    const std::string pack = DiskPathOf(packText);
    const std::string directory = DiskPathOf(directoryText);
    if (!pack.empty() && !directory.empty())
        CreatePackFromDirectory(pack.c_str(), directory.c_str(), compress);
    return 0;
}

int ExtractPack(lua_State* L)
{
    Script script(L, 0);
    const char* packText = script.GetString(1, nullptr);
    const char* directoryText = script.GetString(2, nullptr);
    const std::string pack = DiskPathOf(packText);
    const std::string directory = DiskPathOf(directoryText);
    if (!pack.empty() && !directory.empty())
        ExtractPackToDirectory(pack.c_str(), directory.c_str());
    return 0;
}

int RemoveDirectory(lua_State* L)
{
    Script script(L, 0);
    const std::string path = DiskPathOf(script.GetString(1, nullptr));
    if (!path.empty())
        rmdir(path.c_str());
    return 0;
}

int CreateZIP(lua_State* L)
{
    Script script(L, 0);
    if (const char* name = script.GetString(1, nullptr))
        gFileSystem.CreateZIP(name);
    return 0;
}

int CloseZIP(lua_State*)
{
    gFileSystem.CloseZIP();
    return 0;
}

int CreatePAK(lua_State* L)
{
    Script script(L, 0);
    if (const char* name = script.GetString(1, nullptr))
        gFileSystem.CreatePAK(name);
    return 0;
}

int ClosePAK(lua_State*)
{
    gFileSystem.ClosePAK();
    return 0;
}

// While a pack is being written the file becomes its entry when it closes;
// otherwise it is a disk file.
int FileOpen(lua_State* L)
{
    Script script(L, 0);
    const char* path = script.GetString(1, nullptr);
    Stream* stream = path ? gFileSystem.OpenForWrite(path, "wp") : nullptr;
    void* handle = ScriptHandles::Add(stream, ScriptHandles::KindFile);
    if (stream && !handle)
        gFileSystem.Close(stream);
    script.PushLightUserData(handle);
    return 1;
}

// A text ending in a line feed or a carriage return is written with a
// carriage return and line feed in place of that one character.
int FileWrite(lua_State* L)
{
    Script script(L, 0);
    Stream* stream = FileArg(script, 1);
    const char* text = script.GetString(2, nullptr);
    if (!stream || !text)
        return 0;
    int length = static_cast<int>(std::strlen(text));
    if (length == 0)
        return 0;
    const bool lineEnd = text[length - 1] == '\n' || text[length - 1] == '\r';
    if (lineEnd)
        --length;
    if (length > 0)
        stream->Write(text, length);
    if (lineEnd)
        stream->Write("\r\n", 2);
    return 0;
}

int FileClose(lua_State* L)
{
    Script script(L, 0);
    void* handle = script.GetPointer(1, nullptr);
    if (Stream* stream = static_cast<Stream*>(ScriptHandles::Remove(handle, ScriptHandles::KindFile)))
        gFileSystem.Close(stream);
    return 0;
}

int FileExist(lua_State* L)
{
    Script script(L, 0);
    const char* path = script.GetString(1, nullptr);
    script.PushBool(path && gFileSystem.FileExists(path));
    return 1;
}

int FileGetSize(lua_State* L)
{
    Script script(L, 0);
    const char* path = script.GetString(1, nullptr);
    script.PushInt(path ? gFileSystem.GetFileSize(path) : 0);
    return 1;
}

// Mounts the pack below the directory; a pack that cannot be mounted gives
// the null handle, silently. A mounted pack reads each entry into memory of
// its own, so an entry a script holds stays valid while others are read.
int RegisterPack(lua_State* L)
{
    Script script(L, 0);
    const char* pack = script.GetString(1, nullptr);
    const char* mount = script.GetString(2, nullptr);
    PakArchive* archive = nullptr;
    if (pack && mount)
        archive = gFileSystem.RegisterPack(new PakArchive(), pack, mount, false);
    if (archive)
        archive->useStaticBuffer = false;
    void* handle = ScriptHandles::Add(archive, ScriptHandles::KindPack);
    if (archive && !handle)
        gFileSystem.UnregisterPack(archive);
    script.PushLightUserData(handle);
    return 1;
}

int UnregisterPack(lua_State* L)
{
    Script script(L, 0);
    void* handle = script.GetPointer(1, nullptr);
    if (auto* archive = static_cast<PakArchive*>(ScriptHandles::Remove(handle, ScriptHandles::KindPack)))
        gFileSystem.UnregisterPack(archive);
    return 0;
}

} // namespace

const luaL_Reg gLibFS[] = {
    {"CreateDirectory", CreateDirectory},
    {"FindFiles", FindFiles},
    {"DeleteFiles", DeleteFiles},
    {"GetBaseObjInfo", GetBaseObjInfo},
    {"CreatePack", CreatePack},
    {"ExtractPack", ExtractPack},
    {"RemoveDirectory", RemoveDirectory},
    {"CreateZIP", CreateZIP},
    {"CloseZIP", CloseZIP},
    {"CreatePAK", CreatePAK},
    {"ClosePAK", ClosePAK},
    {"File_Open", FileOpen},
    {"File_Write", FileWrite},
    {"File_Close", FileClose},
    {"File_Exist", FileExist},
    {"File_GetSize", FileGetSize},
    {"RegisterPack", RegisterPack},
    {"UnregisterPack", UnregisterPack},
    {nullptr, nullptr},
};

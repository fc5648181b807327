/*
 * Registers pak archives with the global file systems, each mounted over a folder of the data
 * tree. Start-up mounts the script packs, and later the content packs. A missing pack is not an
 * error for any caller here.
 */
#include "engine/GamePacks.h"

#include "core/Array.h"
#include "core/String.h"
#include "fs/FileSystem.h"
#include "fs/PakArchive.h"

PakArchive* MountPack(FileSystem& fileSystem, const char* packPath, const char* mountPath)
{
    return fileSystem.RegisterPack(new PakArchive(), packPath, mountPath, false);
}

bool MountStartupPacks()
{
    MountPack(gFileSystem, "../data/lscripts.pak", "../data/lscripts/");
    // Only the levels pack decides the result; a missing lscripts or "*.dhm" pack goes unreported.
    const bool levels = MountPack(gFileSystem, "../data/levels.pak", "../data/levels/") != nullptr;
    Array<String> packs;
    gFileSystem.FindFiles("../Data/*.dhm", packs, kFindFiles);
    for (int i = 0; i < packs.Count(); ++i) {
        // The mount path is "../data/" joined to each name the search returned.
        String path = String("../data/") + packs.At(i);
        MountPack(gFileSystem, path.c_str(), "../data/");
    }
    return levels;
}

void MountContentPacks()
{
    MountPack(gFileSystem, "../data/textures.pak", "../data/textures/");
    // Two packs share one mount path, so textures and maps may each come from several archives.
    MountPack(gFileSystem, "../data/textures1.pak", "../data/textures/");
    MountPack(gFileSystem, "../data/shaders.pak", "../data/shaders/");
    MountPack(gFileSystem, "../data/maps.pak", "../data/maps/");
    MountPack(gFileSystem, "../data/maps1.pak", "../data/maps/");
    MountPack(gFileSystem, "../data/maps2.pak", "../data/maps/");
    MountPack(gFileSystem, "../data/items.pak", "../data/items/");
    MountPack(gFileSystem, "../data/models.pak", "../data/models/");
    MountPack(gFileSystem, "../data/scripts.pak", "../data/scripts/");
    MountPack(gFileSystem, "../data/fonts.pak", "../data/fonts/");
    // Sounds go to their own file system, not to gFileSystem.
    MountPack(gSoundFileSystem, "../data/sounds.pak", "../data/sounds/");
}

#pragma once

class FileSystem;
class PakArchive;

// Mounts a pack at a path; a missing pack is skipped silently (null).
PakArchive* MountPack(FileSystem& fileSystem, const char* packPath, const char* mountPath);
// The script packs mounted at start-up: lscripts.pak and every "*.dhm" pack
// of the data folder. False when the levels pack is missing.
bool MountStartupPacks();
// The content packs mounted once the configuration has run: textures,
// shaders, maps, items, models, scripts, fonts and sounds.
void MountContentPacks();

// The texture half of the material system: one table of shared, reference
// counted textures found under the texture root by category folder and
// extension, numbered frame sequences, and textures made in memory.

#include "render/materials/MaterialSystem.h"

#include "core/LogFile.h"
#include "fs/FileSystem.h"
#include "render/device/RenderDevice.h"
#include "render/materials/MaterialWorldHooks.h"
#include "render/materials/Texture.h"

#include <cstdlib>
#include <cstring>

namespace {

// The order sets priority: a .dds file hides a .tga or .bmp of the same name.
constexpr const char* kTextureExtensions[] = {".dds", ".tga", ".bmp"};

// The part of a path after its last slash or backslash.
String FilePart(const String& name)
{
    const char* text = name.Text();
    const char* slash = strrchr(text, '/');
    const char* backslash = strrchr(text, '\\');
    const char* last = slash > backslash ? slash : backslash;
    // "a/b\c.tga" gives "c.tga". A name with no separator is returned whole.
    return String(last ? last + 1 : text);
}

bool HasFlags(const Texture* texture, uint32_t mask)
{
    return (texture->flags & mask) != 0;
}

}  // namespace

// The whole path, root included, is lowered before each probe. On failure, out is left as root
// plus name, unlowered and without an extension.
bool MaterialSystem::TryTextureFile(const String& name, String& out)
{
    for (const char* extension : kTextureExtensions) {
        out = ToLower(textureRoot + name + extension);
        if (gFileSystem.FileExists(out.Text()))
            return true;
    }
    out = textureRoot + name;
    return false;
}

// The search order is: the name as given, then items/, then models/, then levels/<current level>/.
// A texture present in several places resolves to the first.
bool MaterialSystem::FindTextureFile(const String& name, String& out)
{
    if (TryTextureFile(name, out))
        return true;
    // Category folders hold textures shared by every map and model; they are
    // searched by the file part alone.
    const String base = FilePart(name);
    if (TryTextureFile(String("items/") + base, out) || TryTextureFile(String("models/") + base, out))
        return true;
    const String level = gMaterialWorldHooks->GetLevelName();
    // An empty level name skips the level folder.
    if (level.Length() > 0 && TryTextureFile(String("levels/") + level + "/" + base, out))
        return true;
    return false;
}

bool MaterialSystem::TextureFileExists(const String& name)
{
    String scratch;
    return FindTextureFile(name, scratch);
}

// The key is used as given. Callers that want case-insensitive lookup lower it first, as
// FindTexture does.
Texture* MaterialSystem::TableEntry(const String& key)
{
    Texture** found = textures.Find(key);
    return found ? *found : nullptr;
}

Texture* MaterialSystem::FindTexture(const String& name)
{
    return TableEntry(ToLower(name));
}

bool MaterialSystem::LoadFrameSequence(Texture* texture, const String& key, uint32_t extra)
{
    // Frames are probed as this prefix followed by _00, _01 and so on, up to kMaxFrames.
    const String prefix = key.Mid(key.Length() - 3, 0);
    int count = 0;
    String firstPath;
    // The sequence ends at the first frame that is missing or unreadable. Each frame is loaded
    // into the same record and turned into its own device texture. Because LoadFileData replaces
    // the bytes, only the last frame's data stays in memory.
    for (int i = 0; i < Texture::kMaxFrames; i++) {
        if (!FindTextureFile(prefix + Format("_%02d", i), texture->fileName) ||
            !texture->LoadFileData(texture->fileName.Text()))
            break;
        if (i == 0)
            firstPath = texture->fileName;
        texture->extra = extra;
        device->CreateTexture(texture);
        texture->frames[i] = texture->handle;
        count++;
    }
    // fileName ends up naming the first frame, while the handle in use is taken from frames[0].
    texture->fileName = firstPath;
    // Marking the record not loadable with kNoHandle stops later requests from searching again.
    if (count == 0) {
        texture->fileName = String();
        texture->flags |= Texture::kNotLoadable;
        texture->handle = Texture::kNoHandle;
        return false;
    }
    texture->flags |= Texture::kFrames | Texture::kFramesMark;
    texture->handle = texture->frames[0];
    texture->frameCount = count;
    // "name_fps12_00" plays by itself at 12 frames per second.
    if (const char* fps = strstr(prefix.Text(), "fps")) {
        // atoi reads the digits after "fps": "fps12" gives 12. "fpsx" gives 0, so that sequence
        // loads without playing by time.
        const int rate = atoi(fps + 3);
        if (rate != 0) {
            texture->animatedByTime = 1;
            texture->frameRate = float(rate);
            AddAnimated(texture);
        }
    }
    return true;
}

Texture* MaterialSystem::LoadTexture(const String& name, uint32_t flags, uint32_t extra)
{
    // Keys are lowered and have their extension removed, so "Wall.TGA" and "wall" share one
    // record.
    const String key = StripExtension(ToLower(StripExtension(name)));
    Texture* texture = TableEntry(key);
    // notex is returned without counting a reference.
    if (texture && texture == notex)
        return texture;
    const bool isNew = !texture;
    if (isNew)
        texture = new Texture(Texture::kPlain, flags);
    // A record that already has a handle, or is marked not loadable, is only counted again.
    // Setting kNoHandle first leaves a failed load in the impossible state.
    if (texture->handle == 0 && !HasFlags(texture, Texture::kNotLoadable)) {
        texture->handle = Texture::kNoHandle;
        if (!texture->fileData) {
            if (texture->fileName.Length() > 0 && !texture->IsFrameSequence()) {
                texture->LoadFileData(texture->fileName.Text());
            } else if (key.Length() >= 3 && strcmp(key.Text() + key.Length() - 3, "_00") == 0) {
                LoadFrameSequence(texture, key, extra);
            } else if (!FindTextureFile(key, texture->fileName) || !texture->LoadFileData(texture->fileName.Text())) {
                if (isNew)
                    delete texture;
                return notex;
            }
        }
        // Frame sequences already created their device textures per frame in LoadFrameSequence.
        if (!texture->IsFrameSequence() && texture->fileData) {
            texture->flags |= flags;
            texture->extra = extra;
            device->CreateTexture(texture);
        }
    }
    texture->referenceCount++;
    // A new record enters the table only after loading succeeded or produced a frame sequence.
    if (isNew)
        *textures.Set(key) = texture;
    return texture;
}

Texture* MaterialSystem::LoadSingleTexture(const String& name, uint32_t flags, uint32_t extra)
{
    // Unlike LoadTexture, the key is the name exactly as passed, neither lowered nor stripped.
    Texture* texture = TableEntry(name);
    if (texture && texture == notex)
        return texture;
    // The record is inserted before loading, so a failed file stays in the table marked not
    // loadable and is still returned with a counted reference.
    if (!texture) {
        texture = new Texture(Texture::kPlain, flags);
        *textures.Set(name) = texture;
    }
    if (texture->handle == 0 && !HasFlags(texture, Texture::kNotLoadable)) {
        texture->handle = Texture::kNoHandle;
        if (!texture->fileData) {
            const bool read = texture->fileName.Length() > 0
                                  ? texture->LoadFileData(texture->fileName.Text())
                                  : FindTextureFile(StripExtension(name), texture->fileName) &&
                                        texture->LoadFileData(texture->fileName.Text());
            if (!read) {
                // Marked, so that later requests do not search again.
                texture->fileName = String();
                texture->flags |= Texture::kNotLoadable;
            }
        }
        if (texture->fileData) {
            texture->flags |= flags;
            // Every texture loaded through this path is created as a cube map.
            texture->format = Texture::kCubeMap;
            texture->extra = extra;
            device->CreateTexture(texture);
        }
    }
    texture->referenceCount++;
    return texture;
}

Texture* MaterialSystem::CreateTexture(const String& name, int width, int height, int bits, uint32_t flags)
{
    const String key = StripExtension(name);
    Texture* texture = TableEntry(key);
    if (texture && texture == notex)
        return texture;
    const bool isNew = !texture;
    // Flag bits 0x2 and the memory kind are set only on a new record. The flags argument is ORed
    // in later.
    if (isNew)
        texture = new Texture(Texture::kPlain, bits == 32 ? Texture::kMemory32 | 0x2 : Texture::kMemoryOther | 0x2);
    if (texture->handle == 0 && !HasFlags(texture, Texture::kNotLoadable)) {
        texture->width = width;
        texture->height = height;
        texture->FreeFileData();
        // The buffer holds width * height * bits / 8 zeroed bytes: 256 x 256 at 32 bits is 262144.
        // A size at or below zero, or above INT32_MAX, leaves no buffer.
        const int64_t size = int64_t(width) * height * bits / 8;
        if (size > 0 && size <= INT32_MAX) {
            texture->fileData = static_cast<uint8_t*>(calloc(size_t(size), 1));
            texture->dataSize = uint32_t(size);
        }
        texture->fileName = name;
        texture->flags |= flags;
        device->CreateTexture(texture);
        // Both 0 and kNoHandle (-1 as int32) count as failure here.
        if (int32_t(texture->handle) < 1)
            gLog.Printf("Error creating texture.\n");
    }
    texture->referenceCount++;
    if (isNew)
        *textures.Set(key) = texture;
    return texture;
}

void MaterialSystem::ReleaseHandle(uint32_t handle)
{
    // 0 and kNoHandle name no device texture, so there is nothing to release.
    if (handle != 0 && handle != Texture::kNoHandle)
        device->ReleaseResources(RenderDevice::kTextures, &handle, 1);
}

// Records are never deleted here; they stay in the table to be reloaded. With deferredRelease set,
// an unreferenced texture is left for PurgeUnreferencedTextures, while force unloads at once
// regardless of count or kKeep.
void MaterialSystem::ReleaseTexture(Texture* texture, bool force)
{
    if (!texture)
        return;
    texture->referenceCount--;
    if (!force && (texture->referenceCount > 0 || HasFlags(texture, Texture::kKeep)))
        return;
    if (force || !deferredRelease)
        UnloadTexture(texture);
}

void MaterialSystem::UnloadTexture(Texture* texture)
{
    if (texture->frameCount > 0) {
        for (int i = 0; i < texture->frameCount; i++)
            ReleaseHandle(texture->frames[i]);
    } else {
        ReleaseHandle(texture->handle);
    }
    if (texture->animatedByTime)
        RemoveAnimated(texture);
    texture->FreeFileData();
    texture->fileName = String();
    // Only kFrames survives, so a sequence reloads through the "_00" path. Clearing kNotLoadable
    // lets a failed search run again.
    texture->flags &= Texture::kFrames;
    texture->handle = 0;
    texture->referenceCount = 0;
    texture->animatedByTime = 0;
    // The frames' handles are gone: a second unload must not release them again.
    texture->frameCount = 0;
    memset(texture->frames, 0, sizeof(texture->frames));
}

void MaterialSystem::PurgeUnreferencedTextures()
{
    // Purging happens only when releases were deferred, and it ends the deferral.
    if (!deferredRelease)
        return;
    for (int i = 0; i < textures.EntryCount(); i++) {
        Texture* texture = textures.EntryAt(i).value;
        if (texture->referenceCount < 1 && !HasFlags(texture, Texture::kKeep))
            UnloadTexture(texture);
    }
    deferredRelease = false;
}

Texture* MaterialSystem::ReplaceTexture(const String& name, const String& newName)
{
    Texture* texture = FindTexture(name);
    // Frame sequences are refused. The reference count is unchanged, and a path equal to the
    // current one ignoring case leaves the texture as it is.
    if (!texture || texture->IsFrameSequence())
        return nullptr;
    String path;
    if (!FindTextureFile(newName, path))
        return nullptr;
    if (!path.EqualsNoCase(texture->fileName)) {
        ReleaseHandle(texture->handle);
        texture->handle = 0;
        texture->FreeFileData();
        texture->fileName = path;
        texture->LoadFileData(path.Text());
        device->CreateTexture(texture);
    }
    return texture;
}

void MaterialSystem::AddAnimated(Texture* texture)
{
    if (animatedTextures.Find(texture) < 0)
        animatedTextures.Push(texture);
}

void MaterialSystem::RemoveAnimated(Texture* texture)
{
    const int i = animatedTextures.Find(texture);
    if (i >= 0) {
        // The last entry moves into the hole, so removal is constant time but does not keep the
        // order.
        animatedTextures[i] = animatedTextures[animatedTextures.Count() - 1];
        animatedTextures.PopBack();
    }
}

void MaterialSystem::AnimateTexture(const String& name, float rate)
{
    Texture* texture = FindTexture(name);
    if (!texture)
        return;
    AddAnimated(texture);
    // A texture without frames is put in the list but skipped by AnimateTextures.
    texture->animatedByTime = 1;
    texture->frameRate = rate;
}

Texture* MaterialSystem::StopTextureAnimation(const String& name)
{
    Texture* texture = FindTexture(name);
    if (texture && texture->animatedByTime) {
        RemoveAnimated(texture);
        texture->animatedByTime = 0;
    }
    return texture;
}

void MaterialSystem::AnimateTextures()
{
    for (Texture* texture : animatedTextures) {
        if (texture->animatedByTime != 1 || texture->frameCount <= 0)
            continue;
        // A negative rate runs the sequence backwards, still within its frames.
        int frame = int(materialTime * texture->frameRate) % texture->frameCount;
        if (frame < 0)
            frame += texture->frameCount;
        texture->handle = texture->frames[frame];
    }
}

void MaterialSystem::PreloadTextures()
{
    for (int i = 0; i < textures.EntryCount(); i++)
        device->PreloadTexture(textures.EntryAt(i).value);
}

// Every handle is released before any is recreated. Memory textures, frames and kNoReload records
// keep theirs.
void MaterialSystem::SetTexturesQuality()
{
    gLog.Printf("Setting textures quality...\n");
    constexpr uint32_t kFixed = Texture::kMemory32 | Texture::kMemoryOther | Texture::kNoReload | Texture::kFrames;
    for (int i = 0; i < textures.EntryCount(); i++) {
        Texture* texture = textures.EntryAt(i).value;
        if (texture->fileData && !HasFlags(texture, kFixed)) {
            ReleaseHandle(texture->handle);
            texture->handle = 0;
        }
    }
    for (int i = 0; i < textures.EntryCount(); i++) {
        Texture* texture = textures.EntryAt(i).value;
        if (texture->fileData && !HasFlags(texture, kFixed))
            device->CreateTexture(texture);
    }
}

void MaterialSystem::ReloadTextures()
{
    gLog.Printf("Reloading textures...\n");
    // kFrames is not in this mask; sequences are skipped by their frame count instead.
    constexpr uint32_t kFixed = Texture::kMemory32 | Texture::kMemoryOther | Texture::kNoReload;
    for (int i = 0; i < textures.EntryCount(); i++) {
        Texture* texture = textures.EntryAt(i).value;
        if (!texture->fileData || HasFlags(texture, kFixed) || texture->frameCount != 0)
            continue;
        ReleaseHandle(texture->handle);
        texture->handle = 0;
        texture->FreeFileData();
        texture->LoadFileData(texture->fileName.Text());
        device->CreateTexture(texture);
    }
}

void MaterialSystem::ListTextures(Array<String>& lines)
{
    for (int i = 0; i < textures.EntryCount(); i++) {
        const auto& entry = textures.EntryAt(i);
        const Texture* texture = entry.value;
        // Only textures with a live device handle are listed. The number in brackets is the byte
        // count held in memory.
        if (texture->handle == 0 || texture->handle == Texture::kNoHandle)
            continue;
        lines.Push(Format("%s - %dx%d (%d)", entry.key.Text(), texture->width, texture->height,
                          int(texture->dataSize)));
    }
}

void MaterialSystem::CreateWarpTexture()
{
    // kKeep keeps the warp texture loaded when its references reach zero.
    Texture* warp = new Texture(Texture::kPlain, Texture::kKeep | Texture::kMemory32);
    warp->width = 16;
    warp->height = 16;
    warp->dataSize = 16 * 16 * 4;
    warp->fileData = static_cast<uint8_t*>(malloc(warp->dataSize));
    for (uint32_t i = 0; i < warp->dataSize; i += 4) {
        // rand() is divided by 2^31, so each channel stays below 255.
        const uint32_t r = uint32_t(255.0 * rand() / 2147483648.0);
        const uint32_t g = uint32_t(255.0 * rand() / 2147483648.0);
        // The low byte is 0xFF, green and red come next, and the top byte is 0.
        const uint32_t texel = 0xFFu | (g << 8) | (r << 16);
        // Texels are little-endian 32-bit words.
        warp->fileData[i] = uint8_t(texel);
        warp->fileData[i + 1] = uint8_t(texel >> 8);
        warp->fileData[i + 2] = uint8_t(texel >> 16);
        warp->fileData[i + 3] = uint8_t(texel >> 24);
    }
    device->CreateTexture(warp);
    *textures.Set(String("warp")) = warp;
}

// Level mesh files: mesh lists and mesh packs (records, offset table, count,
// end magic), and object-package levels.
#include "core/AdminMessages.h"
#include "core/Package.h"
#include "core/Stream.h"
#include "fs/FileSystem.h"
#include "world/AntiPortal.h"
#include "world/FogVolume.h"
#include "world/GlassHooks.h"
#include "world/PackageIterator.h"
#include "world/Portal.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"
#include "world/World.h"
#include "world/WorldMesh.h"
#include "world/Zone.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

const uint32_t kMeshFileMagic = 0xDEADBEEF;

bool NameHas(const String& name, const char* word) {
    return name.Size() > 0 && std::strstr(name.c_str(), word) != nullptr;
}

bool NameHas(const WorldMesh* mesh, const char* word) {
    return NameHas(mesh->name, word);
}

// A level mesh's record box is its box in its own space (its matrix starts
// as the identity). A client's render data takes it as the local box; the
// server makes none, so it is taken here: without it every transform of the
// mesh, by a script or by its body, would give a box spanning all space.
void KeepBoxAsLocalBox(WorldMesh& mesh) {
    if (mesh.localBox.IsEmpty()) {
        mesh.localBox = mesh.worldBox;
    }
}

// Appends the mesh's vertex positions to out with exact duplicates merged (in
// order of first appearance) and gives each vertex its place in out. Equal
// positions are found by a hash of their coordinates, not by a search of
// out, since a zone mesh from a file may have very many vertices.
void WeldVertices(const WorldMesh& mesh, Array<Vector3>& out, Array<int>& remap) {
    struct Key {
        float x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            // +0.0 and -0.0 are equal and must hash alike.
            auto bits = [](float f) {
                uint32_t b;
                f = f == 0.0f ? 0.0f : f;
                std::memcpy(&b, &f, 4);
                return static_cast<size_t>(b);
            };
            return bits(k.x) * 73856093u ^ bits(k.y) * 19349663u ^ bits(k.z) * 83492791u;
        }
    };
    std::unordered_map<Key, int, Hash> seen;
    for (int i = 0; i < mesh.vertices.Count(); i++) {
        Vector3 p = mesh.VertexPosition(i);
        auto found = seen.find(Key{p.x, p.y, p.z});
        if (found != seen.end()) {
            remap.Push(found->second);
            continue;
        }
        int at = out.Push(p);
        // A NaN equals nothing, so it is never found again.
        seen.emplace(Key{p.x, p.y, p.z}, at);
        remap.Push(at);
    }
}

void DeleteMeshes(Array<WorldMesh*>& meshes) {
    for (int i = 0; i < meshes.Count(); i++) {
        delete meshes[i];
    }
    meshes.Reset(0);
}

// Reads every record of a mesh file. The file is checked against its own
// size: the trailer, the count (at most kMaxMeshRecords), every offset and
// every record must lie inside it, records in file order. Result: 1 read (out filled, possibly with
// no records when the count is 0), 0 damaged, -1 not opened. On 0 or -1 out
// is empty. The stored count goes to count (for the loading screen).
int ReadMeshFile(const char* path, Array<WorldMesh*>& out, int& count) {
    count = 0;
    Stream* stream = gFileSystem.Open(path, "rb");
    if (!stream) {
        return -1;
    }
    RecordReader in(*stream);
    int result = 0;
    const int64_t size = in.Size();
    if (size >= 8 && in.Seek(size - 4) && in.U32() == kMeshFileMagic && in.Seek(size - 8)) {
        int32_t n = in.I32();
        count = n;
        if (in.Ok() && n < 1) {
            result = n == 0 ? 1 : 0;
        } else if (in.Ok() && n <= World::kMaxMeshRecords && 8 + 4 * static_cast<int64_t>(n) <= size) {
            const int64_t tableStart = size - 8 - 4 * static_cast<int64_t>(n);
            Array<uint32_t> offsets;
            in.Seek(tableStart);
            for (int32_t i = 0; i < n && in.Ok(); i++) {
                offsets.Push(in.U32());
            }
            result = in.Ok() ? 1 : 0;
            // Records lie one after another: each begins at or after the end
            // of the one before, so no byte is read twice and what is built
            // stays in proportion to the file (offsets that all name one
            // large record would otherwise multiply it).
            int64_t previousEnd = 0;
            for (int i = 0; i < offsets.Count() && result == 1; i++) {
                WorldMesh* mesh = new WorldMesh();
                out.Push(mesh);
                if (offsets[i] < previousEnd || offsets[i] >= tableStart ||
                    stream->Seek(static_cast<int>(offsets[i]), 0) != 0 || !mesh->ReadRecord(*stream) ||
                    stream->Tell() > tableStart) {
                    result = 0;
                }
                previousEnd = stream->Tell();
            }
        }
    }
    gFileSystem.Close(stream);
    if (result != 1) {
        DeleteMeshes(out);
    }
    return result;
}

}  // namespace

Array<WorldMesh*>* World::LoadMeshList(const char* path) {
    Array<WorldMesh*>* result = new Array<WorldMesh*>();
    int count = 0;
    ReadMeshFile(path, *result, count);
    return result;
}

bool World::SaveMeshList(const char* path, const Array<WorldMesh*>& list) {
    Stream* stream = gFileSystem.OpenForWrite(path, "wb");
    if (!stream) {
        return false;
    }
    RecordWriter out(*stream);
    Array<uint32_t> offsets;
    for (int i = 0; i < list.Count(); i++) {
        offsets.Push(static_cast<uint32_t>(stream->Tell()));
        list[i]->WriteRecord(*stream);
    }
    for (int i = 0; i < offsets.Count(); i++) {
        out.U32(offsets[i]);
    }
    out.I32(list.Count());
    out.U32(kMeshFileMagic);
    gFileSystem.Close(stream);
    return out.Ok();
}

bool World::LoadMeshPakFile(const char* path) {
    String packName = GetFileName(String(path ? path : ""));
    int packIndex = meshPackNames.PushUnique(packName);

    Array<WorldMesh*> records;
    int count = 0;
    int read = ReadMeshFile(path, records, count);
    if (read == -1) {
        PrintAdminMessage(stderr, "Level file not found: %s\n", path);
        return false;
    }
    if (read == 0) {
        PrintAdminMessage(stderr, "Level file damaged: %s\n", path);
        return false;
    }
    if (inLoadingScreen) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "MenuLocalLoadingScreenObjectsOverall = MenuLocalLoadingScreenObjectsOverall + %d", count);
        RunScript(line);
    }
    int nonBoxZones = 0;
    for (int i = 0; i < records.Count(); i++) {
        WorldMesh* mesh = records[i];
        mesh->flags &= ~ENTITY_FLAG_FROMMAP;
        mesh->mapId = nextMeshNumber;
        mesh->levelMeshNumber = nextMeshNumber;
        nextMeshNumber++;
        SortLevelMesh(mesh, packIndex, nonBoxZones);
        CountLoadedObject();
    }
    // "Non-box zones: %d\n" goes to the log.
    (void)nonBoxZones;
    return true;
}

void World::AddZone(Zone* zone, bool allowSwitch) {
    const String& n = zone->name;
    if (NameHas(n, "death") || NameHas(n, "DEATH")) {
        deathZones.Push(zone);
    } else if (NameHas(n, "ice") || NameHas(n, "ICE")) {
        iceZones.Push(zone);
    } else if (NameHas(n, "ladder") || NameHas(n, "LADDER")) {
        ladderZones.Push(zone);
    } else if (allowSwitch && (NameHas(n, "switch") || NameHas(n, "SWITCH"))) {
        switchZones.Push(zone);
    } else {
        zone->index = zones.Push(zone);
    }
}

void World::SortLevelMesh(WorldMesh* mesh, int packIndex, int& nonBoxZones) {
    if (NameHas(mesh, "portal")) {
        Portal* portal = new Portal();
        if (portal->BuildFromMesh(*this, *mesh)) {
            portals.Push(portal);
        } else {
            // An outline of more than 32 points does not fit a portal.
            delete portal;
        }
        delete mesh;
    } else if (NameHas(mesh, "antyp")) {
        AddAntiPortalFromMesh(*mesh, NameHas(mesh, "antypswitch"));
        delete mesh;
    } else if (NameHas(mesh, "zone")) {
        Zone* zone = new Zone();
        zone->name = mesh->name;
        zone->box = mesh->worldBox;
        // Weld exact duplicates and map the triangles through the weld.
        Array<int> remap;
        WeldVertices(*mesh, zone->vertices, remap);
        for (int i = 0; i < mesh->indices.Count(); i++) {
            zone->indices.Push(static_cast<uint16_t>(remap[mesh->indices[i]]));
        }
        zone->BuildPlanes();
        if (zone->IsAxisAligned()) {
            zone->flags |= ZONE_BOXSHAPED;
        } else {
            zone->flags &= ~ZONE_BOXSHAPED;
            nonBoxZones++;
        }
        AddZone(zone, true);
        delete mesh;
    } else if (NameHas(mesh, "vollight") || NameHas(mesh, "volfog")) {
        FogVolume* volume = new FogVolume(*mesh, NameHas(mesh, "vollight") ? 0 : 1);
        delete mesh;
        AddEntity(volume);
        SetSlot(volume, fogVolumes.Push(volume));
    } else if (NameHas(mesh, "glass")) {
        KeepBoxAsLocalBox(*mesh);
        mesh->packIndex = packIndex;
        if (!(mesh->flags & MESH_FLAG_NTU)) {
            // "WARNING: %s - Glass could not be created (2 uv-sets)\n" goes to the log.
            delete mesh;
            return;
        }
        if (gGlassHooks) {
            if (Glass* glass = gGlassHooks->CreateGlass(*this, mesh)) {
                glasses.Push(glass);
            }
        }
        AddEntity(mesh);
        AddMeshBySlot(mesh);
    } else {
        if (NameHas(mesh, "barrier")) {
            mesh->flags |= ENTITY_FLAG_NODRAW;
            mesh->meshGroup = 99;
        }
        if (const char* at = std::strstr(mesh->name.Text(), "actgrp")) {
            int group = 0;
            if (std::sscanf(at, "actgrp%d", &group) != 1) {
                group = 0;
            }
            mesh->meshGroup = static_cast<uint8_t>(group);
        }
        KeepBoxAsLocalBox(*mesh);
        mesh->packIndex = packIndex;
        AddEntity(mesh);
        AddMeshBySlot(mesh);
    }
}

bool World::LoadMeshPak(const char* name) {
    if (name && std::strstr(name, ".mpk")) {
        return LoadMeshPakFile(name);
    }
    if (!name) {
        return false;
    }
    if (packageCount >= kMaxPackages) {
        PrintAdminMessage(stderr, "Too many level packages, not loaded: %s\n", name);
        return false;
    }
    Package* package = new Package(name);
    if (package->GetObjectCount() == 0) {
        PrintAdminMessage(stderr, "Level file not found or damaged: %s\n", name);
        delete package;
        return false;
    }
    // "LoadMeshPak(): loaded package '%s'\n" goes to the log.
    packages[packageCount++] = package;

    for (PackageIterator<Zone> it(package); it.IsValid(); it.Next()) {
        Zone* zone = it.Get();
        if (!zone) {
            continue;
        }
        bool death = NameHas(zone->name, "death") || NameHas(zone->name, "DEATH");
        AddZone(zone, false);
        if (death) {
            CountLoadedObject();
        }
    }
    for (PackageIterator<Portal> it(package); it.IsValid(); it.Next()) {
        Portal* portal = it.Get();
        if (!portal) {
            continue;
        }
        portal->AddOutlinePlane(*this);
        portal->MakeBackPolygon();
        portals.Push(portal);
    }
    for (PackageIterator<AntiPortal> it(package); it.IsValid(); it.Next()) {
        // Walked and logged ("Antiportal %s, Box\t:") only; not kept.
        AntiPortal* ap = it.Get();
        if (ap) {
            package->DetachObject(ap);
            delete ap;
        }
    }
    for (PackageIterator<WorldMesh> it(package); it.IsValid(); it.Next()) {
        WorldMesh* mesh = it.Get();
        if (!mesh) {
            continue;
        }
        AddMeshBySlot(mesh);
        AddEntity(mesh);
        mesh->fileName = String(name);
        mesh->mapId = nextMeshNumber;
        mesh->levelMeshNumber = nextMeshNumber;
        nextMeshNumber++;
    }
    return true;
}

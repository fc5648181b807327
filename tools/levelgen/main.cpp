// levelgen <out.mpk>: writes the demo game's level, a small arena of two
// halls joined by a doorway, as a mesh pack with the engine's own writer,
// then loads it back into a World to check it. Beside it goes the package
// of the crate's parts ("crate_parts.dat"), which the scripts blow the
// crate into.
#include "ObjectPackageWriter.h"

#include "core/Package.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct V {
    float x, y, z;
};

// A mesh from corner positions and triangles given as written (clockwise
// seen from the side the face looks at, the winding zones use).
WorldMesh* MakeMesh(const char* name, const std::vector<V>& corners, const std::vector<uint16_t>& triangles,
                    const char* texture) {
    WorldMesh* mesh = new WorldMesh();
    mesh->name = String(name);
    mesh->flags |= MESH_FLAG_NTU;
    mesh->vertices.Resize(static_cast<int>(corners.size()));
    mesh->normals.Resize(static_cast<int>(corners.size()));
    for (size_t i = 0; i < corners.size(); i++) {
        MeshVertex& v = mesh->vertices[static_cast<int>(i)];
        v.x = corners[i].x;
        v.y = corners[i].y;
        v.z = corners[i].z;
        // Normal (0, 1, 0) and a uv pair from the ground position.
        v.rest[0] = 0.0f;
        v.rest[1] = 1.0f;
        v.rest[2] = 0.0f;
        v.rest[3] = corners[i].x / 4.0f;
        v.rest[4] = corners[i].z / 4.0f;
        mesh->normals[static_cast<int>(i)] = MeshNormal{0.0f, 1.0f, 0.0f};
    }
    for (uint16_t t : triangles) {
        mesh->indices.Push(t);
    }
    mesh->groups.Resize(1);
    mesh->groups[0].textureName = String(texture);
    mesh->groups[0].layers[0].name = String(texture);
    mesh->groups[0].primitiveCount = static_cast<uint32_t>(triangles.size() / 3);
    mesh->textureName = String(texture);
    mesh->ComputeBounds();
    return mesh;
}

// A closed box: 8 corners, 12 triangles, clockwise seen from outside.
WorldMesh* MakeBox(const char* name, V lo, V hi, const char* texture) {
    std::vector<V> c;
    for (int i = 0; i < 8; i++) {
        c.push_back(V{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    const std::vector<uint16_t> t = {
        0, 3, 2, 0, 1, 3,  // -z
        4, 7, 5, 4, 6, 7,  // +z
        0, 5, 1, 0, 4, 5,  // -y
        2, 7, 6, 2, 3, 7,  // +y
        0, 6, 4, 0, 2, 6,  // -x
        1, 7, 3, 1, 5, 7,  // +x
    };
    return MakeMesh(name, c, t, texture);
}

// A flat quad in the plane x = px, spanning y and z.
WorldMesh* MakeDoorway(const char* name, float px, float y0, float y1, float z0, float z1) {
    return MakeMesh(name, {V{px, y0, z0}, V{px, y1, z0}, V{px, y1, z1}, V{px, y0, z1}}, {0, 1, 2, 0, 2, 3},
                    "notex");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: levelgen <out.mpk>\n");
        return 2;
    }
    // The path is taken as given, whatever its case: made absolute, the
    // path space keeps it as it is rather than lower-casing it as a game
    // data path.
    std::error_code error;
    const std::string outPath = std::filesystem::absolute(argv[1], error).string();
    const char* out = error ? argv[1] : outPath.c_str();

    Array<WorldMesh*> meshes;
    // Two halls of 16 x 6 x 16 side by side along x, with a floor each, an
    // outer wall ring and a dividing wall with a doorway at x = 16.
    meshes.Push(MakeBox("hall_a_floor", V{0, -1, 0}, V{16, 0, 16}, "stone_floor"));
    meshes.Push(MakeBox("hall_b_floor", V{16, -1, 0}, V{32, 0, 16}, "stone_floor"));
    meshes.Push(MakeBox("wall_north", V{0, 0, 16}, V{32, 6, 17}, "stone_wall"));
    meshes.Push(MakeBox("wall_south", V{0, 0, -1}, V{32, 6, 0}, "stone_wall"));
    meshes.Push(MakeBox("wall_west", V{-1, 0, 0}, V{0, 6, 16}, "stone_wall"));
    meshes.Push(MakeBox("wall_east", V{32, 0, 0}, V{33, 6, 16}, "stone_wall"));
    meshes.Push(MakeBox("wall_middle_a", V{15.5f, 0, 0}, V{16.5f, 6, 6}, "stone_wall"));
    meshes.Push(MakeBox("wall_middle_b", V{15.5f, 0, 10}, V{16.5f, 6, 16}, "stone_wall"));
    // The movable crate is made about its own origin: a level mesh's origin
    // is the level's origin until the scripts move it, and a missile flies
    // its body's origin with a box of its size around it, so only a crate
    // centred on its origin flies, collides and is drawn in one place.
    // Game:LoadLevel (loader.lua) sets it on its stand in hall a, its box
    // from 4,0,4 to 5,1,5.
    meshes.Push(MakeBox("crate_phys", V{-0.5f, -0.5f, -0.5f}, V{0.5f, 0.5f, 0.5f}, "crate"));
    meshes.Push(MakeBox("hall_b_barrier_actgrp2", V{24, 0, 7}, V{25, 3, 9}, "notex"));
    // A step low enough for players to climb and a block too high for them,
    // both across the way along z.
    meshes.Push(MakeBox("hall_b_step", V{18, 0, 2}, V{22, 0.5f, 5}, "stone_floor"));
    meshes.Push(MakeBox("hall_b_block", V{18, 0, 11}, V{22, 1, 14}, "stone_wall"));
    // Navigation and visibility: a zone per hall, the doorway between them,
    // an occluding pillar, a deadly pit and a ladder.
    meshes.Push(MakeBox("zone_hall_a", V{0, 0, 0}, V{16, 6, 16}, "notex"));
    meshes.Push(MakeBox("zone_hall_b", V{16, 0, 0}, V{32, 6, 16}, "notex"));
    meshes.Push(MakeDoorway("door_portal", 16.0f, 0, 4, 6, 10));
    meshes.Push(MakeBox("pillar_antyp", V{8, 0, 8}, V{9, 6, 9}, "stone_wall"));
    meshes.Push(MakeBox("zone_pit_death", V{28, -1, 12}, V{31, 0, 15}, "notex"));
    meshes.Push(MakeBox("zone_ladder_east", V{31, 0, 2}, V{32, 6, 3}, "notex"));
    meshes.Push(MakeBox("hall_a_volfog", V{0, 0, 0}, V{6, 2, 6}, "notex"));
    // A breakable glass pane overhead in hall a, out of the players' way.
    meshes.Push(MakeMesh("glass_skylight", {V{10, 4.5f, 10}, V{10, 4.5f, 12}, V{12, 4.5f, 12}, V{12, 4.5f, 10}},
                         {0, 1, 2, 0, 2, 3}, "glass"));
    // A destructible column in hall a's west corner, within a blast's reach
    // of the crate: the fixed column stands until a blast takes it, and its
    // two halves, paired with it by the name part "physdest_actgrp5", fall in
    // its place. All three are in mesh group 5.
    meshes.Push(MakeBox("column_statdest_actgrp5", V{1, 0, 7}, V{2, 2, 8}, "stone_wall"));
    meshes.Push(MakeBox("column_physdest_actgrp5_low", V{1, 0, 7}, V{2, 1, 8}, "stone_wall"));
    meshes.Push(MakeBox("column_physdest_actgrp5_high", V{1, 1, 7}, V{2, 2, 8}, "stone_wall"));

    bool saved = World::SaveMeshList(out, meshes);
    for (WorldMesh* m : meshes) {
        delete m;
    }
    if (!saved) {
        std::fprintf(stderr, "levelgen: cannot write %s\n", out);
        return 1;
    }

    // The crate's parts: its four quarters about the crate's origin, as the
    // parts of an item are placed at the item's position.
    const std::string parts = (std::filesystem::path(out).parent_path() / "crate_parts.dat").string();
    std::vector<Object*> quarters;
    for (int i = 0; i < 4; i++) {
        const float x = -0.5f + 0.5f * static_cast<float>(i & 1);
        const float z = -0.5f + 0.5f * static_cast<float>(i >> 1);
        const std::string name = "crate_part" + std::to_string(i + 1);
        quarters.push_back(MakeBox(name.c_str(), V{x, -0.5f, z}, V{x + 0.5f, 0.5f, z + 0.5f}, "crate"));
    }
    saved = WriteObjectPackage(parts, "crate_parts", quarters);
    for (Object* o : quarters) {
        delete o;
    }
    Package written(parts.c_str());
    written.deleteObjects = 1;
    if (!saved || written.GetObjectCount() != 4 || !written.FindObject("WorldMesh", "crate_part4")) {
        std::fprintf(stderr, "levelgen: cannot write %s\n", parts.c_str());
        return 1;
    }

    World world;
    if (!world.LoadMeshPakFile(out) || world.zones.Count() != 2 || world.portals.Count() != 1 ||
        world.antiPortals.Count() != 1) {
        std::fprintf(stderr, "levelgen: %s does not load back as written\n", out);
        return 1;
    }
    std::printf("levelgen: %s: %d meshes, %d zones, %d portal, %d anti-portal, %d death zone, %d fog volume; "
                "%s: %d parts\n",
                out, world.meshes.Count(), world.zones.Count(), world.portals.Count(), world.antiPortals.Count(),
                world.deathZones.Count(), world.fogVolumes.Count(), parts.c_str(), written.GetObjectCount());
    return 0;
}

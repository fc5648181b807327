#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The scene files scenegen writes, each in either encoding.

// test.hke: two fixed bodies, "rock" over a 120-vertex rock and "wall"
// over an 8-vertex box, each with one geometric primitive.
std::vector<uint8_t> TestScene(bool binary);

// A fixed body over a flat mesh of the given number of triangles (rounded
// down to whole grid rows), for import timing.
std::vector<uint8_t> BigMeshScene(bool binary, int triangles);

// A sample of every block the reader takes: geometries, a marker list, a
// display world, fixed and dynamic bodies of spheres, boxes, convex hulls and
// meshes, a collision pair, enabled groups and a spring.
std::vector<uint8_t> SampleScene(bool binary);

struct SceneFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
// Every fixture, under the file names scenegen writes them as.
std::vector<SceneFile> AllSceneFiles();

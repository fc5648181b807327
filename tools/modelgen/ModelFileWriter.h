#pragma once

#include "math/Matrix4.h"

#include <cstdint>
#include <string>
#include <vector>

class AnimatedMesh;

using Bytes = std::vector<uint8_t>;

// A model file: an object package whose one entry (class
// "AnimatedMeshMatPal", named after the mesh) holds the mesh's saved form.
Bytes ModelFileBytes(AnimatedMesh& mesh);

struct AnimationFileKey {
    float time;
    Matrix4 matrix;   // the bone's transform relative to its parent
};

struct AnimationFileTrack {
    std::string name;
    std::vector<AnimationFileKey> keys;
};

// An ".ani" file: the "skel" tag, the length, then the tracks.
Bytes AnimationFileBytes(float length, const std::vector<AnimationFileTrack>& tracks);

bool WriteFileBytes(const std::string& path, const Bytes& bytes);

// The demo game's player: a small skinned figure with a bone named "root",
// and its looping run whose root travels along z.
void BuildPlayerMesh(AnimatedMesh& mesh);
std::vector<AnimationFileTrack> BuildRunAnimation(float& length);

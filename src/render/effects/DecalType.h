#pragma once

#include "core/String.h"

#include <cstdint>

class Texture;

// One decal definition, read from "../Data/Scripts/Decals/<name>.ini". The
// initial values are those a definition keeps when its file is missing.
struct DecalType {
    String textureName;
    int32_t blendMode = 6;  // "invmodulate"
    float scale = 1.0f;  // side of the decal box at decal scale 1
    float zScale = 0.0f;  // above 0: box depth along the normal, near and far planes on
    float cullBackFaces = -1.0f;  // lowest accepted normal dot axis; -1 or below: off
    float lifeTime = 6.0f;  // seconds; 0 or below: permanent
    float animationTime = 0.0f;  // kept, no effect on decals
    float decayTime = 1.0f;  // fade at the end of the life
    float fps = 0.0f;  // above 0: frames animate over the life
    uint8_t cutTris = 1;  // clip triangles to the box rather than take them whole
    String name;
    Texture* texture = nullptr;  // not owned: the material system holds it
};

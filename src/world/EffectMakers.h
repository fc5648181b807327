#pragma once

class Entity;
class World;

// Particle effects (type 3), decals (6), billboards (8) and trails (10) are
// made by the effects library, which sits above the World; it installs one
// maker per type here. World::CreateEntity calls them only while a Renderer
// exists; a type without a maker gives null.
using EffectMaker = Entity* (*)(World& world, const char* fileName, const char* entityName);

// Indexed by entity type; only the four effect types are consulted.
extern EffectMaker gEffectMakers[11];

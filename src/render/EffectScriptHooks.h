#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <cstdint>

class Entity;
class Renderer;

// BILLBOARD.SetupCorona's settings, in argument order, the blend choice
// already turned into a blend-mode number.
struct CoronaSetup {
    float maxIntensity = 0.0f;
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
    float nearSize = 0.0f;
    float nearDistance = 0.0f;
    float farSize = 0.0f;
    float farDistance = 0.0f;
    float maxDistance = 0.0f;
    float traceOffset = 0.0f;
    const char* textureName = nullptr;  // null: none given
    uint32_t textureFlags = 0;
    uint32_t colour = 0;
    int32_t blendMode = 0;
    bool plain = false;
};

// What the script bindings ask of the effect entities (particle effects,
// decals, billboards, trails). Those classes live in the effects library,
// above the bindings, which installs its answers here. While nothing is
// installed (the server, which never makes an effect entity) the bindings
// give their answers for "no effect". Every entity handed in is already
// known to be of the entry's type.
class EffectScriptHooks {
public:
    virtual ~EffectScriptHooks() = default;

    // Decals (type 6) and the definition caches.
    virtual bool PlaceDecal(Entity& decal, Entity& target, const Vector3& position, const Vector3& normal) = 0;
    virtual bool PlaceOrientedDecal(Entity& decal, Entity& target, const Vector3& position, const Vector3& normal,
                                    const Vector3& right, const Vector3& up) = 0;
    virtual void SetDecalTexture(Entity& decal, const char* textureName) = 0;
    // Decal definitions, then trail definitions, read again.
    virtual void ReloadDefinitions(Renderer& renderer) = 0;

    // Trails (type 10).
    virtual void AttachTrailToBones(Entity& trail, Entity& model, const Array<String>& jointNames) = 0;

    // Billboards (type 8).
    virtual void SetupCorona(Entity& billboard, const CoronaSetup& setup) = 0;

    // Particle effects (type 3).
    // The new slot's index, -1 when the effect holds all its emitters.
    virtual int AddEmitter(Renderer& renderer, Entity& effect, const char* definition) = 0;
    // Nothing for a slot outside the effect's emitters.
    virtual void SetupEmitter(Entity& effect, int slot, float scale, const Vector3& offset,
                              const Vector3& rotationDegrees) = 0;
    virtual void SetEvolve(Entity& effect, bool on) = 0;
    // Every emitter winds down: no longer immortal, no evolving, dying.
    virtual void Die(Entity& effect) = 0;
    // A null rotation keeps the effect's rotation offset as it is.
    virtual void SetParentOffset(Entity& effect, const Vector3& offset, int joint, const Vector3& cameraOffset,
                                 const Quaternion* rotation) = 0;
    virtual void SetImmortal(Entity& effect, bool on) = 0;
    virtual void Restart(Entity& effect) = 0;
    virtual void SetFixedTransform(Entity& effect, bool on) = 0;
    virtual void ResetPreviousPositions(Entity& effect) = 0;
};

// Null until the effects library installs its hooks.
extern EffectScriptHooks* gEffectScriptHooks;

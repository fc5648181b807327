// The effects library's answers to the script bindings: the bindings find
// and type-check the entities, these write them.
#include "render/effects/EffectScriptHooksInstall.h"

#include "render/EffectScriptHooks.h"
#include "render/effects/Billboard.h"
#include "render/effects/Decal.h"
#include "render/effects/DecalSystem.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticleFX.h"
#include "render/effects/ParticleSystem.h"
#include "render/effects/Trail.h"
#include "render/effects/TrailSystem.h"

namespace {

// Each method static-casts the entity to the effect type its hook serves and does no check of its
// own; the cast holds only because the bindings check the type first.
class EffectScriptAnswers : public EffectScriptHooks {
public:
    bool PlaceDecal(Entity& decal, Entity& target, const Vector3& position, const Vector3& normal) override
    {
        return static_cast<Decal&>(decal).Place(&target, position, normal);
    }

    bool PlaceOrientedDecal(Entity& decal, Entity& target, const Vector3& position, const Vector3& normal,
                            const Vector3& right, const Vector3& up) override
    {
        return static_cast<Decal&>(decal).PlaceOriented(&target, position, normal, right, up);
    }

    void SetDecalTexture(Entity& decal, const char* textureName) override
    {
        static_cast<Decal&>(decal).SetTexture(String(textureName));
    }

    // Rereads the decal and trail definitions in place; a Renderer without one of those systems
    // just skips it, and particle emitters are not reloaded here.
    void ReloadDefinitions(Renderer& renderer) override
    {
        if (DecalSystem* decals = GetDecalSystem(&renderer))
            decals->ReloadAll();
        if (TrailSystem* trails = GetTrailSystem(&renderer))
            trails->ReloadAll();
    }

    void AttachTrailToBones(Entity& trail, Entity& model, const Array<String>& jointNames) override
    {
        static_cast<Trail&>(trail).AttachToBones(&model, jointNames);
    }

    // Copies the setup field by field, then sets the texture, colour, blend mode and corona mode;
    // a plain setup turns the corona off. The size starts at farSize, and UpdateBounds runs last
    // so the bounds see the final size.
    void SetupCorona(Entity& entity, const CoronaSetup& setup) override
    {
        Billboard& billboard = static_cast<Billboard&>(entity);
        billboard.maxIntensity = setup.maxIntensity;
        billboard.fadeInTime = setup.fadeInTime;
        billboard.fadeOutTime = setup.fadeOutTime;
        billboard.nearSize = setup.nearSize;
        billboard.nearDistance = setup.nearDistance;
        billboard.farSize = setup.farSize;
        billboard.farDistance = setup.farDistance;
        billboard.maxDistance = setup.maxDistance;
        billboard.traceOffset = setup.traceOffset;
        billboard.SetTexture(setup.textureName, setup.textureFlags);
        billboard.colour.SetPacked(setup.colour);
        billboard.blendMode = setup.blendMode;
        billboard.SetCorona(!setup.plain);
        billboard.size = billboard.farSize;
        billboard.UpdateBounds();
    }

    // Looks the definition up through GetEmitter with false as its second argument and hands the
    // result to the effect's AddEmitter, whose int goes back to the script. Without a particle
    // system, that result is null.
    int AddEmitter(Renderer& renderer, Entity& effect, const char* definition) override
    {
        ParticleSystem* particles = GetParticleSystem(&renderer);
        EmitterDefinition* instance = particles ? particles->GetEmitter(definition, false) : nullptr;
        return static_cast<ParticleFX&>(effect).AddEmitter(instance);
    }

    void SetupEmitter(Entity& effect, int slot, float scale, const Vector3& offset,
                      const Vector3& rotationDegrees) override
    {
        ParticleFX& fx = static_cast<ParticleFX&>(effect);
        // Slots outside 0 to emitterCount - 1 are ignored, so with two emitters only slots 0 and 1
        // are written; SetupEmitter(slot) runs only after all three values are in place.
        if (slot < 0 || slot >= fx.emitterCount)
            return;
        fx.slots[slot].scale = scale;
        fx.slots[slot].offset = offset;
        fx.slots[slot].rotation = rotationDegrees;
        fx.SetupEmitter(slot);
    }

    // Evolving emitters are active ones too.
    void SetEvolve(Entity& effect, bool on) override
    {
        ParticleFX& fx = static_cast<ParticleFX&>(effect);
        // Each slot below emitterCount is dereferenced, so each one must hold an instance; turning
        // evolve off clears only kEvolve and leaves kActive as it is.
        for (int i = 0; i < fx.emitterCount; i++) {
            EmitterDefinition& emitter = *fx.slots[i].instance;
            emitter.SetFlag(EmitterDefinition::kEvolve, on);
            if (on)
                emitter.SetFlag(EmitterDefinition::kActive, true);
        }
    }

    // Does on each instance what EmitterDefinition::Stop(false) does: immortality ends, evolution
    // stops and kDying is set, so the particles already out can finish their lives.
    void Die(Entity& effect) override
    {
        ParticleFX& fx = static_cast<ParticleFX&>(effect);
        for (int i = 0; i < fx.emitterCount; i++) {
            EmitterDefinition& emitter = *fx.slots[i].instance;
            emitter.immortal = 0;
            emitter.SetFlag(EmitterDefinition::kEvolve, false);
            emitter.SetFlag(EmitterDefinition::kDying, true);
        }
    }

    void SetParentOffset(Entity& effect, const Vector3& offset, int joint, const Vector3& cameraOffset,
                         const Quaternion* rotation) override
    {
        ParticleFX& fx = static_cast<ParticleFX&>(effect);
        fx.SetParentOffset(offset, joint, cameraOffset);
        // A null rotation leaves any earlier rotation offset in place; only a given one sets
        // hasRotationOffset and copies the quaternion.
        if (rotation) {
            fx.hasRotationOffset = 1;
            fx.rotationOffset = *rotation;
        }
    }

    void SetImmortal(Entity& effect, bool on) override { static_cast<ParticleFX&>(effect).immortal = on ? 1 : 0; }
    void Restart(Entity& effect) override { static_cast<ParticleFX&>(effect).Restart(); }
    void SetFixedTransform(Entity& effect, bool on) override
    {
        static_cast<ParticleFX&>(effect).fixedTransform = on ? 1 : 0;
    }
    void ResetPreviousPositions(Entity& effect) override
    {
        static_cast<ParticleFX&>(effect).resetPreviousPositions = 1;
    }
};

} // namespace

void InstallEffectScriptHooks()
{
    // A function-local static, so the hooks object lives until program exit, and repeated installs
    // point gEffectScriptHooks at the same object.
    static EffectScriptAnswers answers;
    gEffectScriptHooks = &answers;
}

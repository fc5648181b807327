// The effects library's answers to the script bindings: the bindings find
// and type-check the entities, these write them.
#include "render/effects/EffectScriptHooksInstall.h"

#include "render/EffectScriptHooks.h"
#include "render/effects/Billboard.h"
#include "render/effects/Decal.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/Trail.h"
#include "render/effects/TrailSystem.h"

namespace {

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

    void SetDecalTexture(Entity& /*decal*/, const char* /*textureName*/) override {}

    void ReloadDefinitions(Renderer& renderer) override
    {
        if (TrailSystem* trails = GetTrailSystem(&renderer))
            trails->ReloadAll();
    }

    void AttachTrailToBones(Entity& trail, Entity& model, const Array<String>& jointNames) override
    {
        static_cast<Trail&>(trail).AttachToBones(&model, jointNames);
    }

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

    int AddEmitter(Renderer& /*renderer*/, Entity& /*effect*/, const char* /*definition*/) override { return 0; }
    void SetupEmitter(Entity&, int, float, const Vector3&, const Vector3&) override {}
    void SetEvolve(Entity&, bool) override {}
    void Die(Entity&) override {}
    void SetParentOffset(Entity&, const Vector3&, int, const Vector3&, const Quaternion*) override {}
    void SetImmortal(Entity&, bool) override {}
    void Restart(Entity&) override {}
    void SetFixedTransform(Entity&, bool) override {}
    void ResetPreviousPositions(Entity&) override {}
};

} // namespace

void InstallEffectScriptHooks()
{
    static EffectScriptAnswers answers;
    gEffectScriptHooks = &answers;
}

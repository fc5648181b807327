#pragma once

class HavokWorld;

// The level world's road to the ragdolls and ragdoll templates on its lists,
// which live in the ragdoll unit above it. Every ragdoll and every template
// installs that unit's implementation as it is made, so the default (nothing
// to release, nothing to take under water) only ever meets empty lists.
class LevelRagdollHooks {
public:
    virtual ~LevelRagdollHooks() = default;

    static LevelRagdollHooks* GetInstance();
    // Null restores the default.
    static void SetInstance(LevelRagdollHooks* hooks);

    // The world ends: ragdolls still held by their models lose their kit
    // objects, and the templates end with it.
    virtual void ReleaseAll(HavokWorld& world) { (void)world; }
    // The world goes under water (on) or comes out of it: the ragdolls'
    // damping rises or falls by these factors.
    virtual void MakeUnderwater(HavokWorld& world, bool on, float raiseLinear, float raiseAngular)
    {
        (void)world, (void)on, (void)raiseLinear, (void)raiseAngular;
    }
};

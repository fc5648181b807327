#pragma once

#include "EffectsTestUtil.h"

#include "render/effects/EffectHelpers.h"
#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticleFX.h"
#include "render/effects/ParticlePool.h"
#include "render/effects/ParticleSystem.h"
#include "world/EffectMakers.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A still emitter: particles appear exactly at the emitter and stand still;
// 10 per second, at most 100, each living 10 s unless the caller changes the
// general or life keys.
inline std::string StillEmitter(const std::string& general = "Evolve = 1\nMaxParticles = 100\n",
                                const std::string& life = "LifeTimeMin = 10\nLifeTimeMax = 10\n")
{
    return "[General]\nSpawnRate = 10\n" + general +
           "[PosRange]\nMin.X = 0\nMin.Y = 0\nMin.Z = 0\nMax.X = 0\nMax.Y = 0\nMax.Z = 0\n"
           "[Velocity]\nMin.X = 0\nMin.Y = 0\nMin.Z = 0\nMax.X = 0\nMax.Y = 0\nMax.Z = 0\n"
           "Acceleration.X = 0\nAcceleration.Y = 0\nAcceleration.Z = 0\n"
           "[SizeLife]\n" + life;
}

// A World with a started Renderer that owns a particle system, and emitter
// definitions written into the game tree.
class ParticleFXTest : public EffectsRendererTest {
protected:
    void SetUp() override
    {
        InstallParticleSystem();
        std::filesystem::create_directories(tree / "data/scripts/emitters");
        WriteEmitter("still", StillEmitter());
        // Two particles of 0.5 s, then finished.
        WriteEmitter("burst", StillEmitter("Evolve = 0\nMaxParticles = 2\n", "LifeTimeMin = 0.5\nLifeTimeMax = 0.5\n"));
        WriteEmitter("undying", StillEmitter("Evolve = 1\nMaxParticles = 100\n",
                                             "LifeTimeMin = 10\nLifeTimeMax = 10\nImmortal = 1\n"));
        WriteEmitter("far", StillEmitter("Evolve = 1\nKillDist = 10\n"));
        EffectsRendererTest::SetUp();
    }
    void TearDown() override
    {
        EffectsRendererTest::TearDown();
        gRendererSystemMakers[RendererSystem::kParticles] = nullptr;
        gEffectMakers[ENTITY_PARTICLEFX] = nullptr;
    }

    void WriteEmitter(const std::string& name, const std::string& text)
    {
        std::ofstream(tree / ("data/scripts/emitters/" + name)) << text;
    }
    ParticleSystem& Particles() { return *GetParticleSystem(renderer.get()); }

    // A new effect from the World's factory, entered into the World.
    ParticleFX* Spawn(const char* entityName = "fx")
    {
        Entity* e = world.CreateEntity(ENTITY_PARTICLEFX, "", entityName, 1.0f, false);
        EXPECT_NE(e, nullptr);
        world.AddEntity(e);
        return static_cast<ParticleFX*>(e);
    }
    // Attaches an instance of the definition and places it.
    EmitterDefinition* Attach(ParticleFX& fx, const char* definition)
    {
        EmitterDefinition* e = Particles().GetEmitter(definition, false);
        const int slot = fx.AddEmitter(e);
        EXPECT_GE(slot, 0);
        fx.SetupEmitter(slot);
        return e;
    }
    static std::vector<Vector3> ParticlePositions(const EmitterDefinition& e)
    {
        std::vector<Vector3> out;
        for (const Particle* p = e.firstParticle; p; p = p->next)
            out.push_back(p->position);
        return out;
    }
};

#pragma once

#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Entity.h"
#include "world/World.h"

#include "PhysicsTestUtil.h"

// A level physics world with the object hooks installed, a World whose
// entity table the objects' entities live in, and the script host recording
// game messages.
class PhysicsObjectTest : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
        physics = engine.CreateWorld(&world, 5.0f, 0.3f);
        physics->GetLevel()->SetOwnerWorld(&world);
        physics->Start(true);
    }
    void TearDown() override
    {
        // Entities hold objects whose bodies live in the physics world.
        for (int i = 1; i < world.entities.Count(); ++i)
            if (Entity* e = world.entities[i])
                delete e->physicsObject, e->physicsObject = nullptr;
        delete physics;
        PhysicsObjectHooks::SetInstance(nullptr);
        ScriptedTest::TearDown();
    }

    // A plain entity in the World's table at a position.
    Entity* NewEntity(const Vector3& position = Vector3(0.0f, 0.0f, 0.0f))
    {
        Entity* e = new Entity(ENTITY_PLAIN);
        e->position = position;
        e->rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
        world.AddEntity(e);
        return e;
    }
    // An entity with a new object of the kind and size, attached.
    PhysicsObject* NewObject(int kind, float size, const Vector3& position = Vector3(0.0f, 0.0f, 0.0f),
                             bool notAdded = false)
    {
        Entity* e = NewEntity(position);
        e->physicsObject = physics->CreatePhysicsObject(position, e->rotation, kind, e, size, -1, notAdded);
        return e->physicsObject;
    }
    HavokWorld& Level() { return *physics->GetLevel(); }
    // One physics step of the level with its object work (a hair over the
    // step length, so that rounding never leaves it short).
    void Step() { physics->Step(1.0f / 45.0f + 1e-6f); }

    PhysicsEngine engine;
    World world;
    PhysicsWorld* physics = nullptr;
};

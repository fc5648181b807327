#pragma once

#include "PhysicsObjectTestUtil.h"

#include <cstdio>
#include <string>
#include <vector>

// The arguments of one "EXPLOSION" message, in their order.
struct ExplosionMessage {
    int entity = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int serial = 0;
    int owner = 0;
    int user = 0;
    float damage = 0.0f;
};

inline std::vector<ExplosionMessage> ExplosionMessages(const std::vector<std::string>& messages)
{
    std::vector<ExplosionMessage> out;
    for (const std::string& m : messages) {
        ExplosionMessage e;
        if (std::sscanf(m.c_str(), "EXPLOSION,%d,%f,%f,%f,%d,%d,%d,%f", &e.entity, &e.x, &e.y, &e.z, &e.serial,
                        &e.owner, &e.user, &e.damage) == 8)
            out.push_back(e);
    }
    return out;
}

// The level physics of PhysicsObjectTest, known to the World as its physics
// world, without gravity, with fixed boxes for walls.
class ExplosionTest : public PhysicsObjectTest {
protected:
    void SetUp() override
    {
        PhysicsObjectTest::SetUp();
        world.physicsWorld = physics;
        Level().GetKitWorld()->SetGravity(Vector3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        for (KitBody* b : walls)
            delete b;
        world.physicsWorld = nullptr;
        PhysicsObjectTest::TearDown();
    }

    // A dynamic ball of mass 80 (radius 1.1) centred at the point.
    PhysicsObject* Ball(const Vector3& at) { return NewObject(1, 1.0f, at); }

    // A fixed box of level geometry from lo to hi.
    KitBody* Wall(const Vector3& lo, const Vector3& hi)
    {
        KitBodyInfo info;
        info.shape = KitShape::CreateBox((hi - lo) * 0.5f);
        info.position = (lo + hi) * 0.5f;
        info.motionType = KIT_MOTION_FIXED;
        info.mass = 0.0f;
        info.filterInfo = 1;
        walls.push_back(new KitBody(info));
        Level().GetKitWorld()->AddBody(walls.back());
        return walls.back();
    }

    std::vector<ExplosionMessage> Explosions() { return ExplosionMessages(Messages()); }
    void ClearMessages() { gScript.DoString("MSGS = {}"); }

    std::vector<KitBody*> walls;
};

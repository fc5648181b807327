#pragma once

#include "PhysicsObjectTestUtil.h"

#include "engine/Engine.h"
#include "world/Zone.h"

#include <cmath>
#include <vector>

// Single-player movement on the level's physics world: a player without a
// controller (made in the Engine state that makes none), a flat floor with
// its top at y = 0, and helpers for boxes, zones and steps. Size-1.0
// players have r = 0.2: feet 1.1 below the body position.
class SinglePlayerTest : public PhysicsObjectTest {
protected:
    static constexpr float kR = 0.2f;

    void SetUp() override
    {
        PhysicsObjectTest::SetUp();
        host.timeScale = 1.0;
        gEngine = &host;
        floor = AddBox(Vector3(-50.0f, -10.0f, -50.0f), Vector3(50.0f, 0.0f, 50.0f));
    }
    void TearDown() override
    {
        gEngine = nullptr;
        PhysicsObjectTest::TearDown();
        for (KitBody* b : boxes)
            delete b;
    }

    // A box from lo to hi in the level's kit world: fixed unless a motion
    // type is given, with the whole filter info word.
    KitBody* AddBox(const Vector3& lo, const Vector3& hi, uint32_t info = 1, int motion = KIT_MOTION_FIXED,
                    float mass = 0.0f, const Quaternion& rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f))
    {
        KitBodyInfo b;
        b.shape = KitShape::CreateBox((hi - lo) * 0.5f);
        b.position = (lo + hi) * 0.5f;
        b.rotation = rotation;
        b.motionType = motion;
        b.mass = mass;
        b.filterInfo = info;
        KitBody* body = new KitBody(b);
        Level().GetKitWorld()->AddBody(body);
        boxes.push_back(body);
        return body;
    }

    // A box zone in one of the World's zone lists (ladderZones, iceZones).
    void AddZone(Array<Zone*>& list, const Vector3& lo, const Vector3& hi)
    {
        Zone* zone = new Zone();
        zone->box = AABB(lo, hi);
        list.Push(zone);
    }

    // A size-1.0 player with its feet at the point, standing still and
    // settled on the ground (not in the air, long since landed).
    PhysicsObject* NewPlayer(const Vector3& feet = Vector3(0.0f, 0.0f, 0.0f), float size = 1.0f)
    {
        // The state without controllers only while the player is made: it
        // also has a physics step of its own.
        host.state = 2;
        PhysicsObject* player = NewObject(100, size, feet);
        host.state = Engine::StateShutdown;
        player->playerState->flags = 0;
        player->playerState->timeSinceLanding = 1.0f;
        return player;
    }
    // Deletes the object with its entity's hold on it.
    static void Remove(PhysicsObject* p)
    {
        Entity* owner = p->GetEntity();
        delete owner->physicsObject;
        owner->physicsObject = nullptr;
    }
    static PlayerMoveState& State(PhysicsObject* p) { return *p->playerState; }
    static KitBody& Body(PhysicsObject* p) { return *p->GetPhysicsBody(); }

    // One movement step with the bits, then one physics step.
    void Move(PhysicsObject* p, uint32_t bits, const Vector3& first = Vector3(0.0f, 0.0f, 1.0f),
              const Vector3& second = Vector3(1.0f, 0.0f, 0.0f))
    {
        p->actionBits = bits;
        p->ExecAction(first, second);
        Step();
    }

    std::vector<std::string> Landings()
    {
        std::vector<std::string> out;
        for (const std::string& m : Messages())
            if (m.rfind("PLAYER_HIT_GROUND", 0) == 0)
                out.push_back(m);
        return out;
    }

    Engine host;
    KitBody* floor = nullptr;
    std::vector<KitBody*> boxes;
};

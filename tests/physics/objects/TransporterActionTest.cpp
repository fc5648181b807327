// The transporter carries the entity bodies that touch it, each by its kind.

#include "physics/ActionTestUtil.h"

#include "physics/objects/ObjectAction.h"
#include "physics/objects/PhysicsObject.h"
#include "world/Entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A fixed slab (top face at y = 0.5) carrying (5, 0, 0) at strength 0.1,
// and entities whose bodies are put beside it.
struct Conveyor {
    Conveyor()
    {
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(Vector3(2.0f, 0.5f, 2.0f));
        info.motionType = KIT_MOTION_FIXED;
        info.mass = 0.0f;
        slab = new KitBody(info);
        w.owned.push_back(slab);
        w.world.AddBody(slab);
        transporter = std::make_unique<TransporterAction>(slab, Vector3(5.0f, 0.0f, 0.0f), 0.1f);
        w.world.AddAction(transporter.get());
    }
    ~Conveyor()
    {
        transporter.reset();
        for (auto& e : entities)
            e->physicsObject = nullptr;
        // The objects own their bodies.
        for (auto& o : objects)
            w.owned.erase(std::find(w.owned.begin(), w.owned.end(), o->body));
    }

    // A crate-sized box body at the given place, owned by an entity with a
    // physics object of the given type and flags (or none).
    KitBody* Place(const Vector3& at, bool withObject, int type = 0, uint32_t flags = 0, bool sphere = false)
    {
        KitBody* body;
        if (sphere) {
            KitBodyInfo info;
            info.shape = KitShape::CreateSphere(0.5f);
            info.position = at;
            info.mass = 2.0f;
            body = new KitBody(info);
            w.owned.push_back(body);
        } else {
            body = w.MakeDynamicBox(at, 2.0f);
        }
        w.world.AddBody(body);
        entities.push_back(std::make_unique<Entity>());
        body->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(entities.back().get()));
        if (withObject) {
            objects.push_back(std::make_unique<PhysicsObject>());
            objects.back()->body = body;
            objects.back()->type = type;
            objects.back()->flags = flags;
            entities.back()->physicsObject = objects.back().get();
        }
        return body;
    }

    ActionWorld w;
    KitBody* slab;
    std::unique_ptr<TransporterAction> transporter;
    std::vector<std::unique_ptr<Entity>> entities;
    std::vector<std::unique_ptr<PhysicsObject>> objects;
};

void ExpectVec(const Vector3& got, const Vector3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST(TransporterActionTest, CarriesEachTouchingBodyByItsKind)
{
    Conveyor c;
    // Resting on the slab (bottoms at y = 0.5).
    KitBody* crate = c.Place(Vector3(-1.0f, 1.0f, -1.0f), true);
    KitBody* player = c.Place(Vector3(1.0f, 1.0f, -1.0f), true, 100);
    KitBody* monster = c.Place(Vector3(-1.0f, 1.0f, 1.0f), true, 0, PhysicsObject::FLAG_MONSTER);
    KitBody* bare = c.Place(Vector3(1.0f, 1.0f, 1.0f), false); // no object, not a ragdoll
    KitBody* unowned = c.w.MakeDynamicBox(Vector3(0.0f, 1.0f, 0.0f), 2.0f);
    c.w.world.AddBody(unowned);
    // Its box overlaps the slab's, its sphere stays 0.19 off the slab's corner.
    KitBody* near = c.Place(Vector3(2.4f, 0.9f, 2.4f), true, 0, 0, true);
    crate->SetLinearVelocity(Vector3(0.0f, 0.0f, 0.0f));
    monster->SetLinearVelocity(Vector3(0.0f, 0.0f, 1.0f));

    c.transporter->ApplyAction();
    ExpectVec(crate->GetLinearVelocity(), Vector3(0.5f, 0.0f, 0.0f));     // v (1 - k) + T k
    ExpectVec(player->GetLinearVelocity(), Vector3(0.0f, 0.0f, 0.0f));    // players are left alone
    ExpectVec(monster->GetLinearVelocity(), Vector3(2.5f, 0.0f, 1.0f));   // v + T / 2
    ExpectVec(bare->GetLinearVelocity(), Vector3(0.0f, 0.0f, 0.0f));
    ExpectVec(unowned->GetLinearVelocity(), Vector3(0.0f, 0.0f, 0.0f));
    ExpectVec(near->GetLinearVelocity(), Vector3(0.0f, 0.0f, 0.0f));
    ExpectVec(c.slab->GetPosition(), Vector3(0.0f, 0.0f, 0.0f));
}

TEST(TransporterActionTest, RunsFromTheWorldOnlyWhileItsBodyIsIn)
{
    Conveyor c;
    KitBody* crate = c.Place(Vector3(0.0f, 1.0f, 0.0f), true);
    crate->SetLinearVelocity(Vector3(1.0f, 0.0f, 0.0f));
    c.w.world.RemoveBody(c.slab);
    c.transporter->ApplyAction(); // out of the world: nothing
    ExpectVec(crate->GetLinearVelocity(), Vector3(1.0f, 0.0f, 0.0f));
    c.w.world.AddBody(c.slab);
    c.w.world.AddAction(c.transporter.get());
    c.transporter->ApplyAction();
    ExpectVec(crate->GetLinearVelocity(), Vector3(1.4f, 0.0f, 0.0f));
}

} // namespace

// Feeds arbitrary bytes to a live physics object as its save-stream block
// (from the token on, as the owners' loaders call it): a plain object or a
// player, in a real level world with the object hooks installed. The world
// then steps with whatever was applied, and the object's own save must load
// back into a fresh object of the same kind.
//
// Input: byte 0 bit 0 picks a player (kind 100) over a plain object (kind 1);
// bit 1 takes the object out of the world before the load. The rest is the
// block. Seeds: blocks written by the object's own writer.

#include "FuzzFiles.h"

#include "fs/MemFile.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/ObjectAction.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cstdlib>
#include <vector>

namespace {

struct Scene {
    PhysicsEngine engine;
    World world;
    PhysicsWorld* physics;

    Scene()
    {
        PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
        physics = engine.CreateWorld(&world, 5.0f, 0.3f);
        physics->GetLevel()->SetOwnerWorld(&world);
        physics->Start(true);
    }

    PhysicsObject* NewObject(bool player)
    {
        Entity* e = new Entity(ENTITY_PLAIN);
        e->position = Vector3(0.0f, 0.0f, 0.0f);
        e->rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
        world.AddEntity(e);
        e->physicsObject = physics->CreatePhysicsObject(e->position, e->rotation, player ? 100 : 1, e, 1.0f, -1, false);
        return e->physicsObject;
    }

    void Delete(PhysicsObject* o)
    {
        Entity* e = o->GetEntity();
        delete o;
        e->physicsObject = nullptr;
        world.DestroyEntity(e);
    }
};

Scene& GetScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

// The block from the token on.
FuzzBytes SaveBlock(PhysicsObject* o)
{
    FuzzBytes buffer(8192);
    MemFile out;
    out.Attach(buffer.data(), 0, false, static_cast<int>(buffer.size()));
    o->SavePO(out);
    buffer.resize(static_cast<size_t>(out.GetSize()));
    buffer.erase(buffer.begin(), buffer.begin() + 8);
    return buffer;
}

bool LoadBlock(PhysicsObject* o, FuzzBytes bytes)
{
    MemFile in;
    in.Attach(bytes.data(), static_cast<int>(bytes.size()), false);
    return o->LoadPO(in);
}

std::vector<std::pair<std::string, FuzzBytes>> Seeds()
{
    Scene& scene = GetScene();
    PhysicsObject* plain = scene.NewObject(false);
    plain->flags |= PhysicsObject::FLAG_MONSTER;
    plain->SetMass(4.0f);
    plain->SetVelocity(Vector3(1.0f, 2.0f, 3.0f));
    plain->EnableSpeedDamping(true, 10.0f, 5.0f, 0.5f);
    plain->MaintainPosition(true, Vector3(0.0f, 1.0f, 0.0f), 0.5f);
    plain->EnableCollisions(true, 0.1f, 1.0f, 50.0f);
    FuzzBytes a = SaveBlock(plain);
    a.insert(a.begin(), 0);

    PhysicsObject* player = scene.NewObject(true);
    player->playerState->flags |= 0x40;
    player->playerState->timeScaleGravity = new GravityAction(player->GetPhysicsBody(), Vector3(0.0f, -1.0f, 0.0f));
    FuzzBytes b = SaveBlock(player);
    b.insert(b.begin(), 1);
    scene.Delete(plain);
    scene.Delete(player);
    return {{"writer_plain", a}, {"writer_player", b}};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzWriteSeeds(*argc, *argv, Seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    Scene& scene = GetScene();
    const bool player = data[0] & 1;
    PhysicsObject* o = scene.NewObject(player);
    if (!o)
        std::abort();
    if (data[0] & 2)
        o->Enable(false);
    LoadBlock(o, FuzzBytes(data + 1, data + size));
    scene.physics->Step(1.0f / 45.0f + 1e-6f);
    scene.physics->UpdateObjects(0);

    // Whatever the object holds now saves as a block that loads back.
    PhysicsObject* again = scene.NewObject(player);
    if (!LoadBlock(again, SaveBlock(o)))
        std::abort();
    scene.Delete(again);
    scene.Delete(o);
    return 0;
}

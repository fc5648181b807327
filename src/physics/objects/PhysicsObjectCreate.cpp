// The one place where physics objects are made: primitive bodies (players
// included) and bodies from level meshes.
#include "physics/world/PhysicsWorld.h"

#include "engine/Engine.h"
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "models/RagdollHooks.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/PhysicsObject.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldMesh.h"

namespace {

// Kinds 4 to 8 and 11 to 13 are the ones that go to a level-mesh body, and only when the entity is
// a world mesh; any other kind falls through to the primitive path.
bool IsMeshKind(int kind)
{
    return (kind >= 4 && kind <= 8) || (kind >= 11 && kind <= 13);
}

// The size of a primitive derived from the entity's box (the box centre
// stands on the body's feet) and the pivot that goes with it; false when the
// box gives no size.
bool DeriveSizeFromBox(Entity* entity, float& size, Vector3& pivot)
{
    // The box centre gives y. For a model with a joint named "ROOOT" whose index is a valid bone,
    // x and z come from that bone's absolute translation instead.
    Vector3 c = entity->localBox.GetCenter();
    if (Model* model = entity->AsModel()) {
        int root = model->GetJointIndex("ROOOT");
        if (root >= 0 && model->mesh && root < model->mesh->BoneCount()) {
            Vector3 t = model->mesh->GetBone(root).absolute.GetTranslation();
            c.x = t.x;
            c.z = t.z;
        }
    }
    // The size is the height from the box bottom to the centre, divided by 1.1. For example, min.y
    // 0 and centre y 2.2 give size 2. The pivot is the negated centre, so placing at position -
    // pivot puts the body origin at position + centre.
    size = (c.y - entity->localBox.min.y) / 1.1f;
    pivot = c.Negated();
    return size > 0.0f;
}

} // namespace

// The body origin goes to position - pivot. With notAdded the body stays out of the kit world and
// out of activeObjects, so activeIndex is not set here.
void PhysicsWorld::PlaceNewObject(PhysicsObject* object, KitBody* body, const Vector3& position,
                                  const Quaternion& rotation, const Vector3& pivot, bool notAdded)
{
    body->SetPosition(position - pivot);
    body->SetRotation(rotation);
    object->havokWorld = Level;
    object->body = body;
    object->pivotOffset = pivot;
    if (!notAdded) {
        Level->GetKitWorld()->AddBody(body);
        object->activeIndex = Level->activeObjects.Push(object);
    }
}

// Returns null whenever no body can be made. Kind 15 builds only from a model entity, and every
// other kind gives a primitive body.
PhysicsObject* PhysicsWorld::CreatePhysicsObject(const Vector3& position, const Quaternion& rotation, int kind,
                                                 Entity* entity, float size, int group, bool notAdded)
{
    if (entity && entity->type == ENTITY_WORLDMESH && IsMeshKind(kind))
        return CreateMeshPhysicsObject(position, rotation, kind, static_cast<WorldMesh*>(entity), group, notAdded);
    if (kind == 15)
        return entity && entity->type == ENTITY_MODEL
                   ? CreateModelPhysicsObject(position, rotation, static_cast<Model*>(entity), size, group, notAdded)
                   : nullptr;
    const bool player = kind == 100;
    // Written as !(size > 0) so that a NaN size also counts as derived.
    const bool derived = !(size > 0.0f);
    Vector3 pivot(0.0f, 0.0f, 0.0f);
    Vector3 derivedPivot(0.0f, 0.0f, 0.0f);
    // A size of 0 or less is taken from an entity's box; without one (or
    // from a plain entity, which has no box of its own) there is no body.
    if (derived && (!entity || entity->type == ENTITY_PLAIN || !DeriveSizeFromBox(entity, size, derivedPivot)))
        return nullptr;
    // The body is created with the zero pivot; a derived pivot is used only when placing the body.
    KitBody* body = Level->CreateBodyForPhysicsObject(pivot, size, kind, group);
    if (!body)
        return nullptr;
    if (derived)
        pivot = derivedPivot;
    // The entity pointer is stored as an integer property on the body so the owner can be found
    // from it.
    if (entity)
        body->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(entity));
    // Only non-player primitives get these values; kind 100 keeps whatever the body was created
    // with.
    if (!player) {
        body->SetRestitution(0.001f);
        body->SetFriction(0.1f);
    }
    PhysicsObject* object = new PhysicsObject();
    PlaceNewObject(object, body, position, rotation, pivot, notAdded);
    object->type = kind;
    object->size = size;
    // GetPosition is read after PlaceNewObject, so lastPosition is the placed position.
    if (player) {
        object->playerState = new PlayerMoveState();
        object->playerState->lastPosition = object->GetPosition();
        if (World* world = Owner)
            object->playerState->lastWallCheckFrame = world->frameCounter;
        object->flags |= PhysicsObject::FLAG_PLAYER;
        if (!gEngine || gEngine->state != 2)
            object->CreatePlayerController(object->GetPosition());
    }
    if (derived)
        object->flags |= PhysicsObject::FLAG_DERIVED_SIZE;
    // Every primitive starts in rotation mode 1, where only the (1,1) inertia entry is finite.
    // This must come after placement, because it does nothing without a body.
    object->SetFreedomOfRotation(1, 1.0f);
    // A zero wanted gravity leads, through the action list, to a gravity action whose offset
    // equals the world gravity.
    if (player && Level->IsUnderwater())
        object->EnableGravity(false);
    return object;
}

PhysicsObject* PhysicsWorld::CreateMeshPhysicsObject(const Vector3& position, const Quaternion& rotation, int kind,
                                                     WorldMesh* mesh, int group, bool notAdded)
{
    if (!mesh)
        return nullptr;
    // Kinds 4, 5 and 11 are placed around their box centre; the other mesh kinds are placed at the
    // mesh origin.
    const bool centred = kind == 4 || kind == 5 || kind == 11;
    const Vector3 pivot = centred ? mesh->localBox.GetCenter().Negated() : Vector3(0.0f, 0.0f, 0.0f);
    // -1 marks the original mass as unknown; GetOriginalMass fills it in from the body later if it
    // is still -1.
    float mass = -1.0f;
    KitBody* body = Level->CreateLevelMeshBody(mesh, mass, kind, group);
    if (!body)
        return nullptr;
    body->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(static_cast<Entity*>(mesh)));
    body->SetRestitution(0.1f);
    body->SetFriction(0.5f);
    PhysicsObject* object = new PhysicsObject();
    object->originalMass = mass;
    PlaceNewObject(object, body, position, rotation, pivot, notAdded);
    // This comes after PlaceNewObject, because SetHardDeactivator needs both body and havokWorld
    // to be set.
    if (kind == 7 || kind == 8 || kind == 12)
        object->SetHardDeactivator();
    object->type = kind;
    object->size = 1.0f;
    // The old physics object is deleted only after the new body exists, so a failed creation
    // leaves the mesh's current object in place.
    mesh->DeletePhysicsObject();
    mesh->physicsObject = object;
    return object;
}

PhysicsObject* PhysicsWorld::CreateModelPhysicsObject(const Vector3& position, const Quaternion& rotation,
                                                      Model* model, float size, int group, bool notAdded)
{
    if (!model)
        return nullptr;
    float mass = -1.0f;
    // Without ragdoll hooks no model object can be made. The template receives a tenth of the
    // size.
    KitBody* body = gRagdollHooks ? gRagdollHooks->CreateTemplateBody(*Level, model, mass, size / 10.0f, group)
                                  : nullptr;
    if (!body)
        return nullptr;
    body->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(static_cast<Entity*>(model)));
    body->SetRestitution(0.1f);
    body->SetFriction(0.5f);
    PhysicsObject* object = new PhysicsObject();
    object->originalMass = mass;
    PlaceNewObject(object, body, position, rotation, Vector3(0.0f, 0.0f, 0.0f), notAdded);
    object->type = 15;
    object->size = size;
    // Every model object gets the hard deactivator, whatever its group or size.
    object->SetHardDeactivator();
    model->DeletePhysicsObject();
    model->physicsObject = object;
    return object;
}

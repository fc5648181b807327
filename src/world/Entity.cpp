/*
 * Holds the shared behaviour of placed objects: transforms, parent and child links, physics and
 * network hooks, and save streams. Every setter stores position, rotation or scale and calls
 * UpdateTransform. UpdateTransform rebuilds the matrix, follows the parent or a model joint,
 * refits worldBox, refreshes zones and then recurses into following children. ReleaseLinks, used
 * by both Reset and the destructor, unhooks children, parent, environment, physics and network
 * state in a fixed order. The save streams write a parent by its index. LoadState relinks it at
 * once, while LoadEntity keeps the index in lightCount for the World to link later. Physics and
 * line-of-sight go through gPhysicsHooks and gWorldHost and do nothing when these are absent.
 */
#include "world/Entity.h"

#include "world/Environment.h"
#include "world/ModelHooks.h"
#include "world/PhysicsHooks.h"
#include "core/SaveToken.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"

#include <cstring>

namespace {

// Highest index a save stream may give an entity: the table grows to it, so
// a damaged stream must not make it huge.
const int32_t kMaxSavedEntityIndex = 1 << 20;

// Writes the 16 floats in Data order, the order Load copies back from v[6] to v[21].
void WriteMatrix(RecordWriter& out, const Matrix4& m) {
    const float* f = m.Data();
    for (int i = 0; i < 16; i++) {
        out.F32(f[i]);
    }
}

}  // namespace

// The world is still null here, so InitTransform does no zone update.
Entity::Entity(int t) : type(t) {
    InitTransform();
}

Entity& Entity::operator=(const Entity& o) {
    if (this == &o) {
        return *this;
    }
    Object::operator=(o);
    index = o.index;
    flags = o.flags;
    lightingMode = o.lightingMode;
    type = o.type;
    renderPass = o.renderPass;
    demonic = o.demonic;
    customMaterial = o.customMaterial;
    customWater = o.customWater;
    waterMode = o.waterMode;
    worldBox = o.worldBox;
    localBox = o.localBox;
    matrix = o.matrix;
    physicsObject = o.physicsObject;
    timeToDie = o.timeToDie;
    fadeOutTime = o.fadeOutTime;
    cameraDistance = o.cameraDistance;
    killDistance = o.killDistance;
    viewDepth = o.viewDepth;
    visibilityStamp = o.visibilityStamp;
    squaredEyeDistance = o.squaredEyeDistance;
    world = o.world;
    nextActive = o.nextActive;
    activeBackLink = o.activeBackLink;
    fileName = o.fileName;
    lighting = o.lighting;
    // The own light belongs to one entity only.
    lighting.ownLight = nullptr;
    children = o.children;
    parent = o.parent;
    jointIndex = o.jointIndex;
    followParent = o.followParent;
    killByParent = o.killByParent;
    deathZoneTest = o.deathZoneTest;
    // The bytewise copies leave the copy pointing into the same zone lists and at the same chosen
    // lights as the source.
    std::memcpy(zoneLinks, o.zoneLinks, sizeof(zoneLinks));
    std::memcpy(lights, o.lights, sizeof(lights));
    std::memcpy(lightInfluence, o.lightInfluence, sizeof(lightInfluence));
    lightCount = o.lightCount;
    scale = o.scale;
    rotation = o.rotation;
    position = o.position;
    netSyncMode = o.netSyncMode;
    synchroString = o.synchroString;
    return *this;
}

// Children are handled first. Each is asked through OnParentRelease whether it may go, and a child
// that may go and has killByParent set is destroyed through its own World, the host World, or
// plain delete when there is neither.
void Entity::ReleaseLinks() {
    delete[] synchroString;
    synchroString = nullptr;
    delete lighting.ownLight;
    lighting.ownLight = nullptr;
    for (int i = 0; i < children.Count(); i++) {
        Entity* child = children[i];
        if (!child) {
            continue;
        }
        bool mayDelete = child->OnParentRelease();
        // The child's parent is cleared before it is destroyed, so its own ReleaseLinks does not
        // call UnregisterChild on this entity and shrink the list being walked.
        child->parent = nullptr;
        if (mayDelete && child->killByParent) {
            World* w = child->world ? child->world : GetHostWorld();
            if (w) {
                w->DestroyEntity(child);
            } else {
                delete child;
            }
        }
    }
    children.Reset(0);
    if (parent) {
        parent->UnregisterChild(this);
    }
    if (lighting.environment) {
        lighting.environment->RemoveEntity(this);
        lighting.environment = nullptr;
    }
    DeletePhysicsObject();
    // EnableNetworkSynchronization returns early when the mode is already 2, so repeated releases
    // change nothing.
    EnableNetworkSynchronization(2);
}

Entity::~Entity() {
    ReleaseLinks();
    delete[] synchroString;
}

// Reset puts the bookkeeping fields back to their defaults but leaves scale, rotation and matrix
// as they are; only position is zeroed.
void Entity::Reset() {
    ReleaseLinks();
    netSyncMode = 0;
    world = nullptr;
    lightCount = 0;
    position = Vector3(0.0f, 0.0f, 0.0f);
    timeToDie = -1.0f;
    deathZoneTest = 0;
    fadeOutTime = 0.5f;
    cameraDistance = 0.0f;
    demonic = 0;
    EnableDraw(true);
    jointIndex = -1;
    for (ZoneLink& link : zoneLinks) {
        link = ZoneLink();
    }
    followParent = 1;
    killByParent = 1;
    index = 0;
    if (type == ENTITY_WORLDMESH) {
        static_cast<WorldMesh*>(this)->SetFlagsFromName();
    }
}

// All 22 floats are read before anything is stored: 6 for the box and 16 for the matrix. A short
// or failed stream therefore leaves flags, box and matrix unchanged.
Stream& Entity::Load(Stream& stream) {
    Object::Load(stream);
    RecordReader in(stream);
    uint32_t f = in.U32();
    float v[22];
    for (float& x : v) {
        x = in.F32();
    }
    if (in.Ok()) {
        flags = f;
        worldBox.min = Vector3(v[0], v[1], v[2]);
        worldBox.max = Vector3(v[3], v[4], v[5]);
        std::memcpy(matrix.Data(), v + 6, 16 * sizeof(float));
    }
    return stream;
}

Stream& Entity::Save(Stream& stream) {
    Object::Save(stream);
    RecordWriter out(stream);
    out.U32(flags);
    out.Box(worldBox);
    WriteMatrix(out, matrix);
    return stream;
}

// The fade advances by seconds / fadePeriod. With a period of 2 s and a 0.1 s frame, fadeStep is
// 0.05 and fadeProgress moves from 0.5 to 0.55.
void Entity::Tick(float seconds) {
    if (lighting.fadePeriod > 0.0f) {
        lighting.fadeStep = seconds / lighting.fadePeriod;
        lighting.fadeProgress += lighting.fadeStep;
    }
}

void Entity::EnableDraw(bool draw) {
    if (draw) {
        flags &= ~ENTITY_FLAG_NODRAW;
    } else {
        flags |= ENTITY_FLAG_NODRAW;
    }
}

void Entity::InitTransform() {
    scale = 1.0f;
    rotation.SetIdentity();
    position = Vector3(0.0f, 0.0f, 0.0f);
    matrix = Matrix4::Identity();
    if (world) {
        world->UpdateEntityZones(this);
    }
}

WorldMesh* Entity::AsWorldMesh() {
    return type == ENTITY_WORLDMESH ? static_cast<WorldMesh*>(this) : nullptr;
}

Vector3 Entity::GetWorldPosition() const {
    return matrix.GetTranslation();
}

// An unchanged position returns early, which skips the matrix rebuild, the zone update and the
// update of every child.
void Entity::SetPosition(const Vector3& p) {
    if (p == position) {
        return;
    }
    position = p;
    UpdateTransform(true);
}

// The angle turns about -Y, so a positive angle turns the opposite way to a positive turn about
// +Y.
void Entity::SetRotation(float angle) {
    Quaternion q;
    q.FromAxisAngle(angle, Vector3(0.0f, -1.0f, 0.0f));
    SetRotationQ(q);
}

void Entity::SetRotationQ(const Quaternion& q) {
    if (q.IsEquivalent(rotation)) {
        return;
    }
    rotation = q;
    UpdateTransform(true);
}

void Entity::SetPosRot(const Vector3& p, const Quaternion& q) {
    if (p == position && q.IsEquivalent(rotation)) {
        return;
    }
    position = p;
    rotation = q;
    UpdateTransform(true);
}

// Unlike the other setters, there is no equality check here, so every call rebuilds the transform.
void Entity::SetScale(float s) {
    scale = s;
    UpdateTransform(true);
}

// Scale is the length of row 0 and position is row 3, as matrices take points as rows. A row 0 of
// (0, 2, 0) gives scale 2, and the upper 3x3 divided by 2 is left as the pure rotation. This reads
// a uniform scale only.
void Entity::SetMatrix(const Matrix4& m) {
    Matrix4 r = m;
    Vector3 row0(r(0, 0), r(0, 1), r(0, 2));
    scale = row0.Length();
    position = Vector3(r(3, 0), r(3, 1), r(3, 2));
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) {
            r(row, col) /= scale;
        }
    }
    rotation = Quaternion(r);
    UpdateTransform(true);
}

// Rows multiply local then parent: scale, then rotation, then translation, then the parent's
// matrix, or the joint matrix when the parent is a Model and the model hooks exist. The children
// update after the entity's own matrix is final, so they compose against the new one.
void Entity::UpdateTransform(bool updateWorld) {
    matrix = Matrix4::MakeUniformScale(scale) * Matrix4(rotation);
    matrix.SetTranslation(position);
    if (parent && followParent) {
        if (jointIndex >= 0 && parent->type == ENTITY_MODEL && gModelHooks) {
            matrix = matrix * gModelHooks->GetJointMatrix(parent, jointIndex);
        } else {
            matrix = matrix * parent->matrix;
        }
    }
    worldBox = AABB(localBox, matrix);
    if (updateWorld && world) {
        world->UpdateEntityZones(this);
    }
    for (int i = 0; i < children.Count(); i++) {
        if (children[i]->followParent) {
            children[i]->UpdateTransform(true);
        }
    }
}

// The scale multiplies up the chain of following parents: scale 2 under a following parent of
// scale 3 returns 6.
float Entity::GetScale() {
    if (parent && followParent) {
        return scale * parent->GetScale();
    }
    return scale;
}

Vector3 Entity::GetCenter() {
    return worldBox.GetCenter();
}

// The walk from the parent up through its ancestors refuses a link that would make the child its
// own ancestor. Re-registering under the same parent first removes the old entry, so the child is
// never listed twice. The joint is truncated to int8.
void Entity::RegisterChild(Entity* parent, Entity* child, bool follow, int joint) {
    if (!parent || !child) {
        return;
    }
    for (Entity* e = parent; e; e = e->parent) {
        if (e == child) {
            return;
        }
    }
    if (child->parent) {
        child->parent->UnregisterChild(child);
    }
    child->parent = parent;
    child->followParent = follow ? 1 : 0;
    child->jointIndex = static_cast<int8_t>(joint);
    parent->children.Push(child);
}

// The result of OnParentRelease is ignored here: the child is only detached, never destroyed.
void Entity::UnregisterChild(Entity* child) {
    int i = children.Find(child);
    if (i < 0) {
        return;
    }
    child->OnParentRelease();
    child->parent = nullptr;
    children.RemoveAt(i);
}

void Entity::UnregisterAllChildren(int childType) {
    // The walk goes backwards because RemoveAtSwap moves the last child into slot i, and that
    // child has already been visited. A childType of -1 matches every child.
    for (int i = children.Count() - 1; i >= 0; i--) {
        Entity* child = children[i];
        if (childType != -1 && child->type != childType) {
            continue;
        }
        child->OnParentRelease();
        child->parent = nullptr;
        children.RemoveAtSwap(i);
    }
}

// Lets go of the children that match and destroys those that may go.
template <typename Match>
static bool KillChildren(Entity& self, Match match) {
    // Doomed children are collected first and destroyed only after the walk, so destruction cannot
    // change the children array while it is being walked.
    Array<Entity*> doomed;
    bool matched = false;
    for (int i = self.children.Count() - 1; i >= 0; i--) {
        Entity* child = self.children[i];
        if (!match(child)) {
            continue;
        }
        matched = true;
        bool mayDelete = child->OnParentRelease();
        child->parent = nullptr;
        self.children.RemoveAtSwap(i);
        if (mayDelete && child->killByParent) {
            doomed.Push(child);
        }
    }
    for (int i = 0; i < doomed.Count(); i++) {
        World* w = doomed[i]->world ? doomed[i]->world : GetHostWorld();
        if (w) {
            w->DestroyEntity(doomed[i]);
        }
    }
    // The result is true when any child matched, even if none of them was destroyed.
    return matched;
}

void Entity::KillAllChildren(int childType) {
    KillChildren(*this, [childType](Entity* child) { return childType == -1 || child->type == childType; });
}

// The match on name or file name ignores case, while GetChildByName compares exactly.
bool Entity::KillAllChildrenByName(const String& text) {
    return KillChildren(*this, [&text](Entity* child) {
        return child->name.EqualsNoCase(text) || child->fileName.EqualsNoCase(text);
    });
}

Entity* Entity::GetChildByName(const String& text) {
    for (int i = 0; i < children.Count(); i++) {
        if (children[i]->name == text || children[i]->fileName == text) {
            return children[i];
        }
    }
    return nullptr;
}

void Entity::CreatePhysicsObject(int kind, float size, int group, uint8_t notAdded) {
    // Without a physics engine the call returns before DeletePhysicsObject, so an existing physics
    // object stays.
    if (!gPhysicsHooks || !gPhysicsHooks->HasPhysicsEngine()) {
        return;
    }
    DeletePhysicsObject();
    physicsObject = gPhysicsHooks->CreatePhysicsObject(GetHostWorld(), this, position, rotation, kind,
                                                       size, group, notAdded != 0);
}

void Entity::DeletePhysicsObject() {
    if (physicsObject && gPhysicsHooks) {
        gPhysicsHooks->DeletePhysicsObject(physicsObject);
    }
    physicsObject = nullptr;
}

bool Entity::SeesPoint(const Vector3& point) {
    // Each missing piece gives false: no physics object, no hooks, no host, or no game object.
    if (!physicsObject || !gPhysicsHooks || !gWorldHost || !gWorldHost->HasGameObject()) {
        return false;
    }
    return gPhysicsHooks->SeesPoint(GetHostWorld(), physicsObject, point);
}

bool Entity::SeesEntity(Entity* other) {
    if (!other || !physicsObject || !other->physicsObject || !gPhysicsHooks || !gWorldHost ||
        !gWorldHost->HasGameObject()) {
        return false;
    }
    return gPhysicsHooks->SeesEntity(GetHostWorld(), physicsObject, other->physicsObject);
}

// On a client with a net manager, the call returns without storing the mode. With no net manager,
// the mode is only stored locally.
void Entity::EnableNetworkSynchronization(int mode) {
    if (mode == netSyncMode) {
        return;
    }
    if (gWorldHost && gWorldHost->HasNetManager()) {
        if (!gWorldHost->IsNetServer()) {
            return;
        }
        gWorldHost->EnableNetworkSynchronization(this, mode);
    }
    netSyncMode = static_cast<uint8_t>(mode);
}

void Entity::SetSynchroString(const char* text) {
    delete[] synchroString;
    synchroString = nullptr;
    if (text) {
        // The copy includes the terminator, and a null text just clears the string.
        size_t n = std::strlen(text) + 1;
        synchroString = new char[n];
        std::memcpy(synchroString, text, n);
    }
}

bool Entity::SaveEntity(Stream& stream) {
    RecordWriter out(stream);
    // Only the token write is checked, and the later writes are not. The field order must match
    // LoadEntity exactly.
    if (!out.U16(kTokenEntity)) {
        return false;
    }
    out.I32(index);
    out.F32(timeToDie);
    out.F32(fadeOutTime);
    out.U8(deathZoneTest);
    out.I32(renderPass);
    out.U8(demonic);
    out.U32(flags);
    out.U32(customMaterial);
    out.U32(customWater);
    out.U32(waterMode);
    out.U8(parent ? 1 : 0);
    if (parent) {
        out.I32(parent->index);
        out.I8(jointIndex);
        out.U8(followParent);
        out.U8(killByParent);
    }
    return true;
}

bool Entity::LoadEntity(Stream& stream) {
    RecordReader in(stream);
    uint16_t token = in.U16();
    // Every field is read into locals first and stored only after the Ok and range check, so a bad
    // record changes nothing.
    if (!in.Ok() || token != kTokenEntity) {
        // "Token test failure: Entity::LoadEntity()\n" goes to the log, which drops it.
        return false;
    }
    int32_t idx = in.I32();
    float ttd = in.F32();
    float fade = in.F32();
    uint8_t dzt = in.U8();
    int32_t pass = in.I32();
    uint8_t dem = in.U8();
    uint32_t f = in.U32();
    uint32_t cm = in.U32(), cw = in.U32(), wm = in.U32();
    uint8_t hasParent = in.U8();
    int32_t parentIndex = 0;
    int8_t joint = -1;
    uint8_t follow = 1, kill = 1;
    if (hasParent) {
        parentIndex = in.I32();
        joint = in.I8();
        follow = in.U8();
        kill = in.U8();
    }
    if (!in.Ok() || idx < 0 || idx > kMaxSavedEntityIndex) {
        return false;
    }
    index = idx;
    timeToDie = ttd;
    fadeOutTime = fade;
    deathZoneTest = dzt;
    renderPass = pass;
    demonic = dem;
    flags = f;
    customMaterial = cm;
    customWater = cw;
    waterMode = wm;
    lightCount = 0;
    if (hasParent) {
        // Linked by the World's loader once the whole table is read.
        lightCount = parentIndex;
        jointIndex = joint;
        followParent = follow;
        killByParent = kill;
    }
    World* w = GetHostWorld();
    // Index 0 is never stored in the World's table.
    if (w && index != 0) {
        w->StoreEntityAt(index, this);
    }
    return true;
}

bool Entity::SaveState(Stream& stream) {
    RecordWriter out(stream);
    // LoadState starts reading at flags, not at this leading value.
    out.I32(parent ? 56 : 50);
    out.U32(flags);
    out.Vec3(position);
    out.F32(rotation.x);
    out.F32(rotation.y);
    out.F32(rotation.z);
    out.F32(rotation.w);
    out.F32(scale);
    out.U8(demonic ? 1 : 0);
    out.F32(timeToDie);
    out.F32(fadeOutTime);
    out.I32(renderPass);
    out.U8(parent ? 1 : 0);
    if (parent) {
        out.I32(parent->index);
        out.I8(jointIndex);
        out.U8(followParent);
    }
    return out.Ok();
}

bool Entity::LoadState(Stream& stream) {
    RecordReader in(stream);
    uint32_t f = in.U32();
    Vector3 p = in.Vec3();
    float qx = in.F32(), qy = in.F32(), qz = in.F32(), qw = in.F32();
    float s = in.F32();
    uint8_t dem = in.U8();
    float ttd = in.F32();
    float fade = in.F32();
    int32_t pass = in.I32();
    uint8_t hasParent = in.U8();
    int32_t parentIndex = 0;
    int8_t joint = -1;
    uint8_t follow = 1;
    if (hasParent) {
        parentIndex = in.I32();
        joint = in.I8();
        follow = in.U8();
    }
    if (!in.Ok()) {
        return false;
    }
    flags = f;
    demonic = dem;
    timeToDie = ttd;
    fadeOutTime = fade;
    renderPass = pass;
    // The quaternion is saved as x, y, z, w but built here as (w, x, y, z).
    SetPosRot(p, Quaternion(qw, qx, qy, qz));
    SetScale(s);
    World* w = GetHostWorld();
    // An entity that already has a parent keeps it. A parent index that finds no entity is
    // ignored.
    if (hasParent && !parent && w) {
        Entity* p2 = w->GetEntityByIndex(parentIndex);
        if (p2) {
            RegisterChild(p2, this, follow != 0, joint);
        }
    }
    // This runs again after a possible relink, so the matrix includes the new parent.
    UpdateTransform(true);
    return true;
}

bool Entity::SaveSpawnParams(Stream& stream) {
    RecordWriter out(stream);
    // Each string is written as a one-byte length and then that many bytes, with no terminator.
    uint8_t n = static_cast<uint8_t>(fileName.Length());
    out.U8(n);
    out.Bytes(fileName.c_str(), n);
    uint8_t m = static_cast<uint8_t>(name.Length());
    out.U8(m);
    out.Bytes(name.c_str(), m);
    out.F32(scale);
    out.U32(flags);
    out.F32(timeToDie);
    out.F32(fadeOutTime);
    out.I32(renderPass);
    return out.Ok();
}

/*
 * Writes and reads the replication records of models, which carry their stored position and
 * rotation and, for models synchronised with kSyncAnimation, an animation block. The writer lists
 * the mesh's animation slots by name and each mixer channel by slot index. The reader loads the
 * named animations into the same slots, empties the mixer and pushes back the channels whose slot
 * it can resolve. ReadCreate reads all fixed fields first, creates and adds the model if the
 * record has none, then reads or skips the animation block so the cursor reaches the physics block
 * either way.
 */
#include "net/replication/ModelNetEntity.h"

#include "core/LogFile.h"
#include "models/AnimatedMesh.h"
#include "models/Animation.h"
#include "models/Model.h"
#include "net/channel/EntitySnapshot.h"
#include "net/channel/FrameRecord.h"
#include "net/channel/NetCodecs.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetObjectHooks.h"
#include "net/channel/NetPeer.h"
#include "net/channel/NetPeerHost.h"

namespace {

// Counts go out as one byte, so slot and channel counts are clamped to 255 and any beyond that are
// not sent.
const int kMaxCount = 255;
// Channel slot meaning no animation; the writer's slot search stops below it, so a real slot never
// takes this value.
const uint8_t kNoSlot = 255;

float MeshScale(Entity* entity)
{
    // The mesh's own scale when the model has a mesh, the entity's scale factor otherwise; the
    // reader hands it to CreateEntity.
    Model* model = static_cast<Model*>(entity);
    return model->mesh ? model->mesh->scale : entity->GetScaleFactor();
}

// Reads the block; applies it to the model when one is given.
void ReadAnimationBlock(NetMessage& msg, NetPeer& peer, Model* model)
{
    // Slot 0 is counted but never described, so the loop starts at 1 and a count of 0 or 1 reads
    // no names.
    int slots = msg.ReadU8();
    for (int s = 1; s < slots && !msg.HasError(); ++s) {
        String name = peer.stringDictionary.Read(msg);
        // An empty name is followed by no flags, matching the writer, so skipping here keeps the
        // cursor aligned.
        if (name.Size() <= 1)
            continue;
        uint8_t loop = msg.ReadBool() ? 1 : 0;
        bool curve = msg.ReadBool();
        // The two flags are read before this check, so a skip or a read with no model still
        // consumes them.
        if (!model || msg.HasError())
            continue;
        // The third argument puts the animation in slot s, so the slot numbers the channels use
        // below match the sender's.
        int index = model->LoadAnim(name.c_str(), loop, s);
        if (curve && index >= 0)
            model->SetAnimMovementCurve(index, String("ROOOT"), 4);
    }
    // The mixer is emptied before channels are pushed, so the received list replaces the local one
    // instead of adding to it.
    if (model)
        model->mixer.Reset(0);
    int channels = msg.ReadU8();
    for (int c = 0; c < channels && !msg.HasError(); ++c) {
        uint8_t slot = msg.ReadU8();
        AnimationChannel channel;
        // All five fields are read even for a channel that is dropped, so the next channel starts
        // at the right byte.
        channel.weight = msg.ReadFloat();
        channel.timeScale = msg.ReadFloat();
        channel.loop = msg.ReadBool() ? 1 : 0;
        channel.blendElapsed = msg.ReadFloat();
        channel.blendTime = msg.ReadFloat();
        // E.g. with 4 slots sent, a channel slot of 3 resolves, while 4 or 255 is dropped.
        if (!model || msg.HasError() || slot == kNoSlot || slot >= slots || !model->mesh)
            continue; // names no animation: not appended
        channel.animation = model->mesh->GetAnim(slot);
        if (channel.animation)
            model->mixer.Push(channel);
    }
}

} // namespace

EntitySnapshot* ModelNetEntity::WriteCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame)
{
    WriteEntityHeader(msg, netId, 1);
    peer.stringDictionary.Write(msg, entity->fileName);
    peer.stringDictionary.Write(msg, entity->name);
    msg.WriteFloat(MeshScale(entity));
    EntitySnapshot* snapshot = WriteCreateCommon(msg, GetPhysicsKind(entity), entity->GetPosition(), entity->GetRotation());
    bool animated = (entity->netSyncMode & kSyncAnimation) != 0;
    msg.WriteBool(animated);
    WriteSynchroString(msg, peer);
    if (animated)
        WriteAnimationState(msg, peer, *static_cast<Model*>(entity));
    WritePhysicsBlock(msg, peer, frame, snapshot);
    return snapshot;
}

bool ModelNetEntity::WriteUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, const EntitySnapshot* base)
{
    return WriteUpdateRecord(msg, peer, frame, base, 1, entity->GetPosition(), entity->GetRotation());
}

void ModelNetEntity::WriteAnimationState(NetMessage& msg, NetPeer& peer, Model& model)
{
    AnimatedMesh* mesh = model.mesh;
    // A model without a mesh sends zero slots, and then every channel's slot is 255.
    int slots = mesh ? mesh->AnimCount() : 0;
    if (slots > kMaxCount)
        slots = kMaxCount;
    msg.WriteU8(static_cast<uint8_t>(slots));
    // Slot 0 is never written; the reader also starts at 1.
    for (int s = 1; s < slots; ++s) {
        Animation* animation = mesh->GetAnim(s);
        const char* name = animation ? animation->name.c_str() : "";
        peer.stringDictionary.Write(msg, String(name));
        // A null or unnamed animation sends only the empty name and no flags.
        if (name[0] == '\0')
            continue;
        msg.WriteBool(animation->loop != 0);
        msg.WriteBool(animation->GetMovementCurveFlags() != 0);
    }
    int channels = model.mixer.Count() > kMaxCount ? kMaxCount : model.mixer.Count();
    msg.WriteU8(static_cast<uint8_t>(channels));
    for (int c = 0; c < channels; ++c) {
        const AnimationChannel& channel = model.mixer[c];
        uint8_t slot = kNoSlot;
        // Linear search among the sent slots: a channel playing the mesh's slot 3 sends 3, and one
        // whose animation is null or not among them sends 255.
        for (int s = 0; s < slots && s < kNoSlot; ++s) {
            if (channel.animation && mesh->GetAnim(s) == channel.animation) {
                slot = static_cast<uint8_t>(s);
                break;
            }
        }
        msg.WriteU8(slot);
        msg.WriteFloat(channel.weight);
        msg.WriteFloat(channel.timeScale);
        msg.WriteBool(channel.loop != 0);
        msg.WriteFloat(channel.blendElapsed);
        msg.WriteFloat(channel.blendTime);
    }
}

void ModelNetEntity::ReadAnimationState(NetMessage& msg, NetPeer& peer, Model& model)
{
    ReadAnimationBlock(msg, peer, &model);
}

void ModelNetEntity::SkipAnimationState(NetMessage& msg, NetPeer& peer)
{
    ReadAnimationBlock(msg, peer, nullptr);
}

bool ModelNetEntity::ReadCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame)
{
    NetPeerHost& at = peer.GetHost();
    if (!host)
        host = &at;
    // Taken before creation, so the animation block below is applied only to a model this read
    // created.
    bool alreadyBound = entity != nullptr;
    String fileName = peer.stringDictionary.Read(msg);
    String entityName = peer.stringDictionary.Read(msg);
    float scale = msg.ReadFloat();
    CreateFields fields;
    ReadCreatePlacement(msg, fields);
    bool animated = msg.ReadBool();
    ReadSynchroString(msg, peer, fields);
    if (msg.HasError())
        return false;

    if (!entity) {
        // Type 4 is the model type; models are never created unique.
        entity = at.CreateEntity(4, fileName.c_str(), entityName.c_str(), scale, false);
        if (entity) {
            at.AddEntity(entity);
            RecordEntityNetId();
            entity->flags = fields.flags;
        } else {
            gLog.Printf("Was unable to create model! filename = %s, entityName = %s, scale = %f, unique = %d\n",
                        fileName.c_str(), entityName.c_str(), static_cast<double>(scale), 0);
            NetBugReport("Unable to create model");
        }
    }
    if (animated) {
        // A model already bound keeps its local animation, and a failed or non-model entity cannot
        // take one; both skip the block so the physics block after it is read from the right
        // place.
        if (entity && !alreadyBound && entity->type == ENTITY_MODEL)
            ReadAnimationState(msg, peer, *static_cast<Model*>(entity));
        else
            SkipAnimationState(msg, peer);
    }
    // A model that could not be made still reads its physics block (touching
    // nothing) and keeps its snapshot, so that its later updates are read
    // against it and the frame goes on.
    return ReadCreateRest(msg, peer, frame, new EntitySnapshot, alreadyBound, fields);
}

bool ModelNetEntity::ReadUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, FrameRecord& base)
{
    return ReadUpdateRecord(msg, peer, frame, base, true);
}

void ModelNetEntity::AfterRemotePlayer(FrameRecord& frame)
{
    if (entity && gNetObjectHooks->HasObject(entity))
        gNetObjectHooks->SetPlayerInputTime(entity, frame.time);
}

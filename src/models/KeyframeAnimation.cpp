/*
 * Reads keyframe animations and samples them into bone poses. Load fills one track slot per
 * skeleton bone from the stream and cuts every track to slot 0's key count. PrepareKeys then
 * rewrites each key's matrix relative to its parent and splits it into a rotation and a
 * translation, after which key times are shifted to start at zero. ComputePose asks FindKeys for
 * the pair of keys around a time on slot 0's track, and EvaluateBone blends each bone, parents
 * first. SetMovementCurve copies one track into movementTrack and divides its channels between the
 * pose and that copy, which GetMovement and GetMovementRotation sample.
 */
#include "models/KeyframeAnimation.h"

#include "core/Stream.h"
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "world/RecordReader.h"

#include <cmath>
#include <cstring>

namespace {

// Smallest stored track: the name length and the key count.
const int64_t kMinTrackBytes = 8;
// One stored key: a float time followed by a 4x4 float matrix, matching the 17 reads per key in
// Load.
const int64_t kKeyBytes = 4 + 64;

// Calls Resize only when the count differs, so an array that is already the right size is left as
// it is.
template <class T>
void SizeTo(Array<T>& a, int n)
{
    if (a.Count() != n)
        a.Resize(n);
}

// The key at an index, clamped to the keys there are (at least one).
const AnimationKey& KeyAt(const Array<AnimationKey>& keys, int i)
{
    // Needed because a track can hold fewer keys than slot 0's indices reach; with 3 keys, an
    // index of 5 reads key 2. An empty array would give index -1, so callers check for keys first.
    return keys[i < keys.Count() ? i : keys.Count() - 1];
}

// The product of two affine matrices, the fourth column kept exact.
Matrix4 AffineProduct(const Matrix4& a, const Matrix4& b)
{
    // Parent chains are built from these products, so resetting these entries each time keeps
    // rounding error from accumulating down the hierarchy.
    Matrix4 r = a * b;
    r(0, 3) = 0.0f;
    r(1, 3) = 0.0f;
    r(2, 3) = 0.0f;
    r(3, 3) = 1.0f;
    return r;
}

} // namespace

KeyframeAnimation::KeyframeAnimation(const String& animName, AnimatedMesh* ownerMesh)
    : Animation(animName, ownerMesh)
{
}

KeyframeAnimation::~KeyframeAnimation()
{
    // movementTrack belongs to this animation and is created only by SetMovementCurve.
    delete movementTrack;
}

bool KeyframeAnimation::Load(Stream& stream, uint8_t loopFlag, float scale)
{
    // loop is stored first because the pass below that appends a closing key reads it.
    loop = loopFlag;
    RecordReader in(stream);
    // fileLength serves only as the time of the closing key appended to looping tracks.
    const float fileLength = in.F32();
    const uint32_t trackCount = in.U32();
    if (!in.Ok())
        return false;
    // A count with its top bit set reads as negative and is taken as no tracks.
    const int tracksRead = static_cast<int32_t>(trackCount) >= 1 ? static_cast<int>(trackCount) : 0;
    // Rejects a track count that the remaining data could not hold at the minimum track size,
    // before anything is allocated.
    if (tracksRead > 0 && !in.Count(trackCount, kMinTrackBytes))
        return false;

    const int bones = owner->BoneCount();
    // One slot per bone, so a track's index is its bone; slots that receive no track keep bone -1.
    tracks.Resize(bones);
    for (int t = 0; t < tracksRead; t++) {
        const uint32_t nameLength = in.U32();
        if (!in.Ok() || !in.Count(nameLength, 1))
            return false;
        // nameLength has already been checked against the remaining bytes, so this buffer is
        // bounded by the data.
        char* text = new char[nameLength + 1];
        in.Bytes(text, nameLength);
        text[nameLength] = '\0';
        AnimationTrack track;
        track.name = String(text);
        delete[] text;
        // A track named test_root is stored under root, so it binds to the skeleton bone with that
        // name.
        if (track.name == String("test_root"))
            track.name = String("root");

        const uint32_t keyCount = in.U32();
        if (!in.Ok() || !in.Count(keyCount, kKeyBytes))
            return false;
        track.keys.Resize(static_cast<int>(keyCount));
        for (uint32_t k = 0; k < keyCount; k++) {
            AnimationKey& key = track.keys[static_cast<int>(k)];
            key.time = in.F32();
            for (int i = 0; i < 16; i++)
                key.matrix.Data()[i] = in.F32();
        }
        if (!in.Ok())
            return false;
        // A track that names no skeleton bone is dropped, and a later track for the same bone
        // replaces an earlier one.
        const int bone = owner->skeleton.FindBone(track.name);
        if (bone >= 0) {
            track.bone = bone;
            tracks[bone] = std::move(track);
        }
    }

    // Every sample is taken on slot 0's keys, so it must have some; longer
    // tracks are cut to its key count, shorter ones are clamped when sampled.
    if (bones == 0 || tracks[0].bone != 0 || tracks[0].keys.Count() == 0)
        return false;
    const int keys0 = tracks[0].keys.Count();
    for (int b = 0; b < bones; b++)
        while (tracks[b].keys.Count() > keys0)
            tracks[b].keys.PopBack();

    // Runs before the time shift and before a closing key is appended, so the closing key copies
    // an already prepared rotation and translation.
    PrepareKeys(scale);

    // Slot 0's first key time becomes zero for every track; keys at 2.0, 2.5 and 3.0 become 0, 0.5
    // and 1.0.
    const float t0 = tracks[0].keys[0].time;
    for (int b = 0; b < bones; b++) {
        AnimationTrack& track = tracks[b];
        if (track.bone < 0)
            continue;
        for (int k = 0; k < track.keys.Count(); k++)
            track.keys[k].time -= t0;
        // A looping track gets a copy of its first key at the end, so samples near the end blend
        // back toward the start pose.
        if (loop && track.keys.Count() > 0) {
            AnimationKey first = track.keys[0];
            first.time = fileLength;
            track.keys.Push(first);
        }
    }
    // length is the time of slot 0's last key; for a looping animation that is the appended key at
    // fileLength.
    length = tracks[0].keys[tracks[0].keys.Count() - 1].time;
    return true;
}

// Builds every bone's absolute matrix for one key index from the keys as read. Each bone's own
// matrix (its key, or the skeleton's local matrix when it has no keys) is multiplied by its
// parent's result, and the scale matrix stands in for the parent at roots. Parents must precede
// children: a parent index that is not lower than the bone's is treated as a root.
Array<Matrix4> KeyframeAnimation::ComputeAbsolutePose(int key, float scale) const
{
    const Skeleton& skeleton = owner->skeleton;
    const int n = skeleton.bones.Count();
    const Matrix4 s = Matrix4::MakeUniformScale(scale);
    Array<Matrix4> out;
    out.Resize(n);
    for (int i = 0; i < n; i++) {
        const int p = skeleton.bones[i].parent;
        const AnimationTrack& track = tracks[i];
        const Matrix4& own =
            (track.bone >= 0 && track.keys.Count() > 0) ? KeyAt(track.keys, key).matrix : skeleton.bones[i].local;
        out[i] = own * ((p >= 0 && p < i) ? out[p] : s);
    }
    return out;
}

// For each key index, computes the whole absolute pose, orthonormalizes it, and only then stores
// each tracked bone's matrix relative to its parent (absolute times the parent's inverse),
// together with the rotation and translation that EvaluateBone blends.
void KeyframeAnimation::PrepareKeys(float scale)
{
    if (tracks.Count() == 0)
        return;
    const Skeleton& skeleton = owner->skeleton;
    const int keys0 = tracks[0].bone >= 0 ? tracks[0].keys.Count() : 0;
    for (int k = 0; k < keys0; k++) {
        Array<Matrix4> pose = ComputeAbsolutePose(k, scale);
        for (int b = 0; b < pose.Count(); b++)
            pose[b].Orthonormalize();
        for (int b = 0; b < tracks.Count(); b++) {
            AnimationTrack& track = tracks[b];
            if (track.bone < 0 || k >= track.keys.Count())
                continue;
            const int p = skeleton.bones[b].parent;
            AnimationKey& key = track.keys[k];
            key.matrix = (p >= 0 && p < b) ? pose[b] * pose[p].Inverse() : pose[b];
            key.rotation = Quaternion(key.matrix);
            key.translation = key.matrix.GetTranslation();
        }
    }
}

// With keys at 0, 0.5, 1.0 and 1.5, a length of 1.5 and a time of 0.7, the result is keyA 1, keyB
// 2 and fraction (0.7 - 0.5) / 0.5 = 0.4. A time at or below zero, or NaN, gives key 0 with
// fraction 0, and a time at or past length gives the last key twice.
void KeyframeAnimation::FindKeys(float time, float& fraction, int& keyA, int& keyB) const
{
    keyA = 0;
    keyB = 0;
    fraction = 0.0f;
    const int count = tracks.Count() > 0 ? tracks[0].keys.Count() : 0;
    if (!(time > 0.0f) || count == 0)
        return;
    if (time >= length) {
        keyA = keyB = count - 1;
        return;
    }
    if (count < 2)
        return;
    const Array<AnimationKey>& keys = tracks[0].keys;
    keyA = count - 1;
    keyB = 0;
    for (int i = 1; i < count; i++) {
        if (keys[i].time >= time) {
            keyB = i;
            keyA = i - 1;
            break;
        }
    }
    // Every interval is taken to be as long as the first; keys at the same
    // time give no interval at all.
    const float interval = keys[1].time - keys[0].time;
    fraction = interval > 0.0f ? (time - keys[keyA].time) / interval : 0.0f;
}

// A slot counts as a track only when its stored bone equals its index; empty slots hold -1.
AnimationTrack* KeyframeAnimation::FindTrackByBone(int bone)
{
    if (bone < 0 || bone >= tracks.Count() || tracks[bone].bone != bone)
        return nullptr;
    return &tracks[bone];
}

AnimationTrack* KeyframeAnimation::FindTrackByName(const String& trackName)
{
    for (int i = 0; i < tracks.Count(); i++)
        if (tracks[i].bone >= 0 && tracks[i].name == trackName)
            return &tracks[i];
    return nullptr;
}

// Slerps the two keys' rotations and lerps their translations, applies the Model's override for
// this bone on top of the blended rotation, and places the result under the parent with
// AffineProduct. A bone without keys falls back to its skeleton local matrix.
Matrix4 KeyframeAnimation::EvaluateBone(int bone, const Matrix4& parent, Model* model, float fraction, int keyA,
                                        int keyB)
{
    const AnimationTrack* track = FindTrackByBone(bone);
    if (!track || track->keys.Count() == 0)
        return owner->skeleton.bones[bone].local * parent;
    const AnimationKey& a = KeyAt(track->keys, keyA);
    const AnimationKey& b = KeyAt(track->keys, keyB);
    Quaternion q = Quaternion::Slerp(fraction, a.rotation, b.rotation);
    if (model) {
        if (const JointRotationOverride* o = model->FindJointOverride(bone))
            q = o->rotation * q;
    }
    const Vector3 t = a.translation * (1.0f - fraction) + b.translation * fraction;
    Matrix4 local(q);
    local.SetTranslation(t);
    return AffineProduct(local, parent);
}

// A single FindKeys call on slot 0 serves every bone. Bones run in index order, so a parent's
// entry in out is ready before its children read it; a bone whose parent index is not lower gets
// root instead.
void KeyframeAnimation::ComputePose(Array<Matrix4>& out, float time, Model* model, const Matrix4& root)
{
    float fraction;
    int keyA, keyB;
    FindKeys(time, fraction, keyA, keyB);
    const Skeleton& skeleton = owner->skeleton;
    const int n = skeleton.bones.Count();
    SizeTo(out, n);
    for (int i = 0; i < n; i++) {
        const int p = skeleton.bones[i].parent;
        const Matrix4 parent = (p >= 0 && p < i) ? out[p] : root;
        out[i] = EvaluateBone(i, parent, model, fraction, keyA, keyB);
    }
}

// Only the first successful call has any effect. Bits 0 to 2 pick translation axes and bit 3 picks
// rotation. A picked channel is frozen at its first key in the pose track and kept in
// movementTrack; an unpicked channel is frozen in movementTrack instead. Both tracks share key
// times.
void KeyframeAnimation::SetMovementCurve(const String& trackName, uint32_t axisFlags)
{
    if (movementTrack)
        return;
    AnimationTrack* pose = FindTrackByName(trackName);
    if (!pose)
        return;
    movementTrack = new AnimationTrack(*pose);
    movementFlags = axisFlags;
    movementRate = Vector3(0.0f, 0.0f, 0.0f);

    Array<AnimationKey>& poseKeys = pose->keys;
    Array<AnimationKey>& moveKeys = movementTrack->keys;
    const int count = poseKeys.Count();
    for (int i = 0; i < count; i++) {
        for (int axis = 0; axis < 3; axis++) {
            if (axisFlags & (1u << axis))
                poseKeys[i].translation[axis] = poseKeys[0].translation[axis];
            else
                moveKeys[i].translation[axis] = moveKeys[0].translation[axis];
        }
        if (axisFlags & 8u)
            poseKeys[i].rotation.SetIdentity();
        else
            moveKeys[i].rotation.SetIdentity();
    }

    // Takes a constant rate out of the translation. A track moving from x=0 to x=4 over a length
    // of 2 gives a rate of 2 per second, and each key loses rate times its time, leaving only the
    // departure from steady travel. On a looping track, the appended last key is first reset to
    // the first key and left out of the rate.
    if ((axisFlags & 7u) && count > 0) {
        int steady = count;
        if (loop) {
            steady = count - 1;
            moveKeys[count - 1].translation = moveKeys[0].translation;
        }
        if (steady >= 1 && length > 0.0f) {
            movementRate = (moveKeys[steady - 1].translation - moveKeys[0].translation) * (1.0f / length);
            for (int i = 0; i < steady; i++)
                moveKeys[i].translation -= movementRate * moveKeys[i].time;
        }
    }
    // A looping rotation curve ends on its first key's rotation, so the wrap back to the start is
    // seamless.
    if ((axisFlags & 8u) && loop && count > 0)
        moveKeys[count - 1].rotation = moveKeys[0].rotation;
}

float KeyframeAnimation::WrapTime(float time) const
{
    // fmod keeps the sign of time, so a negative time stays negative and FindKeys then returns the
    // first key.
    return length > 0.0f ? std::fmod(time, length) : 0.0f;
}

Vector3 KeyframeAnimation::GetMovement(float time)
{
    if (!movementTrack || movementTrack->keys.Count() == 0)
        return Vector3(0.0f, 0.0f, 0.0f);
    float fraction;
    int keyA, keyB;
    FindKeys(WrapTime(time), fraction, keyA, keyB);
    const Vector3& a = KeyAt(movementTrack->keys, keyA).translation;
    const Vector3& b = KeyAt(movementTrack->keys, keyB).translation;
    // The rate is multiplied by the unwrapped time, so travel keeps growing across loops while the
    // residual curve repeats.
    return a * (1.0f - fraction) + b * fraction + movementRate * time;
}

Quaternion KeyframeAnimation::GetMovementRotation(float time)
{
    if (!movementTrack || movementTrack->keys.Count() == 0)
        return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    float fraction;
    int keyA, keyB;
    FindKeys(WrapTime(time), fraction, keyA, keyB);
    return Quaternion::Slerp(fraction, KeyAt(movementTrack->keys, keyA).rotation,
                             KeyAt(movementTrack->keys, keyB).rotation);
}

/*
 * Builds the byte images of a model file and an animation file, writes them to disk, and fills in
 * the demo player's mesh and run cycle. Every integer and float goes out little-endian through
 * PutU32. ModelFileBytes saves the mesh into memory through SavedForm and puts a name table and
 * one entry record in front of that saved form. BuildPlayerMesh and BuildRunAnimation both walk
 * kPlayerBones in order, so track i belongs to bone i.
 */
#include "ModelFileWriter.h"

#include "fs/MemFile.h"
#include "models/AnimatedMesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void PutU32(Bytes& b, uint32_t v)
{
    // The lowest byte goes first: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; i++)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutF32(Bytes& b, float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    PutU32(b, v);
}

void PutName(Bytes& b, const char* text)
{
    // The count includes the terminating zero, which is written too: "model" gives the count 6 and
    // six bytes.
    const uint32_t n = static_cast<uint32_t>(strlen(text)) + 1;
    PutU32(b, n);
    b.insert(b.end(), text, text + n);
}

Bytes SavedForm(AnimatedMesh& mesh)
{
    // The first try uses 65536 bytes, and each later round uses four times more. A save that fills
    // the buffer exactly may have been cut off, so only a save that ends short of the capacity is
    // returned, trimmed to its length.
    for (int capacity = 1 << 16;; capacity *= 4) {
        Bytes buffer(static_cast<size_t>(capacity));
        MemFile file;
        file.Attach(buffer.data(), 0, false, capacity);
        mesh.Save(file);
        const int written = file.Tell();
        if (written < capacity) {
            buffer.resize(static_cast<size_t>(written));
            return buffer;
        }
    }
}

} // namespace

Bytes ModelFileBytes(AnimatedMesh& mesh)
{
    const Bytes object = SavedForm(mesh);
    const char* objectName = mesh.name.Text();
    Bytes tables;
    PutU32(tables, 3);
    PutName(tables, "model");
    PutName(tables, "AnimatedMeshMatPal");
    PutName(tables, objectName);
    PutU32(tables, 1);
    PutU32(tables, 0);   // link: this file
    PutU32(tables, 1);   // class name
    PutU32(tables, 2);   // object name
    // For a mesh named "player", the names take 48 bytes and the four fields above take 16. The
    // table is then 68 bytes long after this size field, and the offset written next is 72.
    PutU32(tables, static_cast<uint32_t>(object.size()));
    PutU32(tables, static_cast<uint32_t>(tables.size() + 4));   // data right after this field
    tables.insert(tables.end(), object.begin(), object.end());
    return tables;
}

Bytes AnimationFileBytes(float length, const std::vector<AnimationFileTrack>& tracks)
{
    // Each track holds its name length and name bytes, with no terminating zero (unlike PutName),
    // then its key count. Each key then takes 68 bytes: the time and the matrix's sixteen floats
    // in Data() order.
    Bytes b = {'s', 'k', 'e', 'l'};
    PutF32(b, length);
    PutU32(b, static_cast<uint32_t>(tracks.size()));
    for (const AnimationFileTrack& track : tracks) {
        PutU32(b, static_cast<uint32_t>(track.name.size()));
        b.insert(b.end(), track.name.begin(), track.name.end());
        PutU32(b, static_cast<uint32_t>(track.keys.size()));
        for (const AnimationFileKey& key : track.keys) {
            PutF32(b, key.time);
            for (int i = 0; i < 16; i++)
                PutF32(b, key.matrix.Data()[i]);
        }
    }
    return b;
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Errors from buffered writes may show up only at fclose, so its result counts too. The file
    // is closed even after a short write.
    return fclose(f) == 0 && ok;
}

namespace {

struct BoneSpec {
    const char* name;
    int childCount;
    Vector3 offset;       // from the parent
    Vector3 halfSize;     // of the box skinned to the bone
};

// Pre-order: root, pelvis, spine, head, then the two legs.
const BoneSpec kPlayerBones[] = {
    {"root", 1, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)},
    {"pelvis", 3, Vector3(0.0f, 9.0f, 0.0f), Vector3(2.0f, 1.0f, 1.2f)},
    {"spine", 1, Vector3(0.0f, 3.0f, 0.0f), Vector3(2.2f, 3.0f, 1.4f)},
    {"head", 0, Vector3(0.0f, 6.5f, 0.0f), Vector3(1.2f, 1.4f, 1.2f)},
    {"leg_l", 0, Vector3(-1.2f, -1.0f, 0.0f), Vector3(0.8f, 4.0f, 0.8f)},
    {"leg_r", 0, Vector3(1.2f, -1.0f, 0.0f), Vector3(0.8f, 4.0f, 0.8f)},
};
const int kPlayerBoneCount = static_cast<int>(sizeof(kPlayerBones) / sizeof(kPlayerBones[0]));
// This gives the parent of each bone, with -1 for the root. Every parent comes before its child,
// so BindPosition's walk always ends at the root.
const int kPlayerParents[kPlayerBoneCount] = {-1, 0, 1, 2, 1, 1};

// The six faces of a box as corner indices (bit 0 x, bit 1 y, bit 2 z).
const uint16_t kBoxTriangles[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};

// The offsets are summed up to the root: the head sits at 0 + 9 + 3 + 6.5 = 18.5 up, and the left
// leg at (-1.2, 8, 0).
Vector3 BindPosition(int bone)
{
    Vector3 p(0.0f, 0.0f, 0.0f);
    for (int b = bone; b >= 0; b = kPlayerParents[b])
        p += kPlayerBones[b].offset;
    return p;
}

Matrix4 LegSwing(float angle, const Vector3& offset)
{
    Quaternion q;
    q.FromAxisAngle(angle, Vector3(1.0f, 0.0f, 0.0f));
    Matrix4 m(q);
    m.SetTranslation(offset);
    return m;
}

} // namespace

void BuildPlayerMesh(AnimatedMesh& mesh)
{
    mesh.name = String("player");
    mesh.skeleton.rootCount = 1;
    for (int b = 0; b < kPlayerBoneCount; b++) {
        Bone bone;
        bone.name = String(kPlayerBones[b].name);
        bone.local = Matrix4::MakeTranslation(kPlayerBones[b].offset);
        bone.childCount = static_cast<int8_t>(kPlayerBones[b].childCount);
        mesh.skeleton.bones.Push(bone);
    }

    SkinnedSubMesh body;
    body.name = String("body");
    body.objectName = String("body");
    body.textureName = String("player_body");
    // The root has a zero half size and gets no box. The five other bones add 8 vertices and 36
    // indices each.
    for (int b = 1; b < kPlayerBoneCount; b++) {
        const Vector3 centre = BindPosition(b);
        const Vector3& half = kPlayerBones[b].halfSize;
        const uint16_t first = static_cast<uint16_t>(body.vertices.Count());
        for (int corner = 0; corner < 8; corner++) {
            MeshVertex v = {};
            // The signs follow the corner bits that kBoxTriangles uses: corner 5 (bits 0 and 2) is
            // at +x, -y, +z.
            const Vector3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
            v.x = centre.x + sign.x * half.x;
            v.y = centre.y + sign.y * half.y;
            v.z = centre.z + sign.z * half.z;
            const float length = std::sqrt(3.0f);
            v.rest[0] = sign.x / length;
            v.rest[1] = sign.y / length;
            v.rest[2] = sign.z / length;
            v.rest[3] = (corner & 1) ? 1.0f : 0.0f;
            v.rest[4] = (corner & 2) ? 1.0f : 0.0f;
            body.vertices.Push(v);
            Array<BoneInfluence> list;
            list.Push(BoneInfluence{static_cast<uint16_t>(b), 1.0f});
            body.influences.Push(list);
        }
        for (uint16_t index : kBoxTriangles)
            body.indices.Push(static_cast<uint16_t>(first + index));
    }
    MaterialGroup group;
    group.textureName = String("player_body");
    group.firstIndex = 0;
    // One group covers all the indices: 5 boxes × 36 / 3 gives 60 triangles.
    group.primitiveCount = static_cast<uint32_t>(body.indices.Count() / 3);
    body.groups.Push(group);
    mesh.subMeshes.Push(body);
}

// length becomes 6 × 0.1 = 0.6. Keys sit at 0 to 0.5, so the last key is one step short of the
// length and a loop wraps back to the first.
std::vector<AnimationFileTrack> BuildRunAnimation(float& length)
{
    const int steps = 6;
    const float stepTime = 0.1f;
    const float stride = 12.0f;   // units the root travels per cycle
    length = steps * stepTime;
    std::vector<AnimationFileTrack> tracks;
    for (int b = 0; b < kPlayerBoneCount; b++) {
        AnimationFileTrack track;
        // The exporter names the root's track "test_root".
        track.name = b == 0 ? "test_root" : kPlayerBones[b].name;
        for (int k = 0; k < steps; k++) {
            const float t = k * stepTime;
            const float phase = 2.0f * 3.14159265f * static_cast<float>(k) / steps;
            AnimationFileKey key;
            key.time = t;
            const Vector3& offset = kPlayerBones[b].offset;
            if (b == 0) {
                // The root moves stride * t / length along z: 0, 2, 4, and so on, up to 10 at the
                // last key.
                key.matrix = Matrix4::MakeTranslation(0.0f, 0.0f, stride * t / length);
            } else if (b == 4) {
                key.matrix = LegSwing(0.6f * std::sin(phase), offset);
            } else if (b == 5) {
                key.matrix = LegSwing(-0.6f * std::sin(phase), offset);
            } else if (b == 1) {
                // The pelvis bobs up to 0.3 above its offset, twice per cycle, since the sine's
                // magnitude is taken.
                key.matrix = Matrix4::MakeTranslation(offset.x, offset.y + 0.3f * std::fabs(std::sin(phase)), offset.z);
            } else {
                key.matrix = Matrix4::MakeTranslation(offset);
            }
            track.keys.push_back(key);
        }
        tracks.push_back(track);
    }
    return tracks;
}

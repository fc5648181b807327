/*
 * Static level geometry that is both an entity and a mesh. It copies itself, streams its mesh data
 * in two formats (the Load/Save pair and the self-checking record of ReadRecord/WriteRecord), and
 * saves its entity state through a token-checked pair. Flags come from substrings of the name. The
 * bounds, centring and scaling helpers keep worldBox, localBox and the vertex positions in step.
 * SetFlagsFromName sets the World's waterMesh pointer and the destructor clears it.
 */
#include "world/WorldMesh.h"

#include "core/SaveToken.h"
#include "core/Stream.h"
#include "math/Plane.h"
#include "world/FogVolume.h"
#include "world/GlassHooks.h"
#include "world/MeshArrays.h"
#include "world/PhysicsHooks.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

WorldMesh::WorldMesh() : Entity(ENTITY_WORLDMESH), Mesh(), warpMaterial(0), waterMaterial(0) {
    flags |= ENTITY_FLAG_FROMMAP;
}

// Copies only the geometry, names, lightmap, material groups and specular state; fields not listed
// here, such as levelMeshNumber, packIndex and the shadow arrays, keep the defaults of the
// delegated WorldMesh().
WorldMesh::WorldMesh(const WorldMesh& o) : WorldMesh() {
    name = o.name;
    matrix = o.matrix;
    flags = o.flags;
    vertices = o.vertices;
    normals = o.normals;
    worldBox = o.worldBox;
    textureName = o.textureName;
    lightmap = o.lightmap;
    groups.Resize(o.groups.Count());
    for (int i = 0; i < o.groups.Count(); i++) {
        MaterialGroup& g = groups[i];
        const MaterialGroup& s = o.groups[i];
        g.textureName = s.textureName;
        g.firstIndex = s.firstIndex;
        g.primitiveCount = s.primitiveCount;
        g.minVertex = s.minVertex;
        g.vertexCount = s.vertexCount;
        g.layers[0] = s.layers[0];
        g.layers[1] = s.layers[1];
    }
    specularLights[0] = o.specularLights[0];
    specularLights[1] = o.specularLights[1];
    specularPower = o.specularPower;
}

// The base operators copy the Entity and Mesh parts, then every WorldMesh field follows, the fixed
// shadow arrays by a raw memcpy of their pointers.
WorldMesh& WorldMesh::operator=(const WorldMesh& o) {
    if (this == &o) {
        return *this;
    }
    Entity::operator=(o);
    Mesh::operator=(o);
    levelMeshNumber = o.levelMeshNumber;
    mapId = o.mapId;
    packIndex = o.packIndex;
    meshGroup = o.meshGroup;
    textureTime = o.textureTime;
    specularLights[0] = o.specularLights[0];
    specularLights[1] = o.specularLights[1];
    specularPower = o.specularPower;
    warpMaterial = o.warpMaterial;
    waterMaterial = o.waterMaterial;
    materialName = o.materialName;
    std::memcpy(shadowMaterials, o.shadowMaterials, sizeof(shadowMaterials));
    std::memcpy(shadowLights, o.shadowLights, sizeof(shadowLights));
    shadowLightCount = o.shadowLightCount;
    return *this;
}

// Clone uses the full assignment operator, not the reduced copy constructor.
WorldMesh* WorldMesh::Clone(WorldMesh* destination, const WorldMesh* source) {
    *destination = *source;
    return destination;
}

WorldMesh::~WorldMesh() {
    // Both steps keep outside pointers from outliving the mesh: the glass hooks hear of the
    // deletion, and a World that holds this mesh as its water surface forgets it.
    if (gGlassHooks) {
        gGlassHooks->FragmentMeshDeleted(this);
    }
    if (world && world->waterMesh == this) {
        world->waterMesh = nullptr;
    }
}

Stream& WorldMesh::Load(Stream& stream) {
    Entity::Load(stream);
    Mesh::Load(stream);
    // Any placement in the loaded data is discarded; a loaded mesh starts with the identity
    // matrix.
    matrix = Matrix4::Identity();
    return stream;
}

Stream& WorldMesh::Save(Stream& stream) {
    Entity::Save(stream);
    Mesh::Save(stream);
    return stream;
}

void WorldMesh::Tick(float seconds) {
    Entity::Tick(seconds);
    // Wraps the texture clock into [0, 256): at 255.9 with a 0.2 second tick it becomes 0.1 rather
    // than 256.1.
    textureTime = std::fmod(textureTime + seconds, 256.0f);
}

void WorldMesh::AddToFogVolumes() {
    if (!world || !(flags & MESH_FLAG_MOVABLE)) {
        return;
    }
    for (int i = 0; i < world->fogVolumes.Count(); i++) {
        FogVolume* volume = world->fogVolumes[i];
        // Touching boxes count, so a mesh flush against a volume face joins that volume's entity
        // list too.
        if (volume && volume->worldBox.IntersectsOrTouches(worldBox)) {
            volume->entities.Push(this);
        }
    }
}

void WorldMesh::SetFlagsFromName() {
    // Each keyword is a case-sensitive substring test, so one name can set several flags;
    // "decal_trans" gets the transparent flag but ends on render pass 2, because the decal test
    // runs after the transparent one.
    const char* n = name.Text();
    if (std::strstr(n, "trans")) {
        flags |= MESH_FLAG_TRANSPARENT;
        renderPass = 4;
    }
    if (std::strstr(n, "phys")) {
        flags |= MESH_FLAG_MOVABLE | MESH_FLAG_PHYSICAL;
    }
    if (std::strstr(n, "water")) {
        flags |= MESH_FLAG_WATER;
        // A mesh not yet attached to a World registers as the host World's water surface; with
        // neither, only the flag is set.
        if (World* w = world ? world : GetHostWorld()) {
            w->waterMesh = this;
        }
    }
    if (std::strstr(n, "tele")) {
        flags |= MESH_FLAG_TELEPORTER;
    }
    if (std::strstr(n, "noclip")) {
        flags |= MESH_FLAG_NOCLIP;
    }
    if (std::strstr(n, "2sided")) {
        flags |= MESH_FLAG_TWOSIDED;
    }
    if (std::strstr(n, "atest")) {
        flags |= MESH_FLAG_ALPHATEST;
    }
    if (std::strstr(n, "decal")) {
        renderPass = 2;
    }
    if (std::strstr(n, "nolight")) {
        flags |= MESH_FLAG_UNLIT;
    }
    // Only a non-empty lightmap name marks the mesh lightmapped, and never for the NTU class that
    // ReadRecord sets from a mesh class of 1.
    if (lightmap.name.Size() > 0 && lightmap.name.c_str()[0] != '\0' && !(flags & MESH_FLAG_NTU)) {
        flags |= MESH_FLAG_LIGHTMAPPED;
    }
}

bool WorldMesh::ReadRecord(Stream& stream) {
    RecordReader in(stream);
    uint32_t magic = in.U32();
    if (!in.Ok() || magic != kMeshRecordMagic) {
        return false;
    }
    // Everything is parsed into local copies and assigned to the members only after the index
    // check, which is how a refused record leaves the mesh unchanged.
    String n = name;
    in.Str(n);
    for (int i = 0; i < 16; i++) {
        in.F32();  // the stored matrix has no effect
    }
    // Class 1 marks the NTU kind; WriteRecord writes 1 for NTU meshes and 2 otherwise.
    uint32_t meshClass = in.U32();
    Array<MeshVertex> v = vertices;
    Array<MeshNormal> nn = normals;
    Array<uint16_t> idx = indices;
    ReadBlockArray(in, v);
    ReadBlockArray(in, nn);
    Vector3 bmin = in.Vec3();
    Vector3 bmax = in.Vec3();
    ReadIndexArray(in, idx);
    uint32_t g = in.U32();
    if (!in.Ok()) {
        return false;
    }
    Array<MaterialGroup> readGroups;
    String meshTexture;
    TextureRef lm = lightmap;
    // With no groups the lightmap keeps its other settings but gets an empty name, so
    // SetFlagsFromName won't mark it lightmapped.
    lm.name = String();
    // A count of zero, or one with its top bit set, skips the group loop and leaves the mesh with
    // no groups.
    if (static_cast<int32_t>(g) >= 1) {
        // Each group entry is at least 4 + 4 × (4 + 16) bytes.
        if (!in.Count(g, 84)) {
            return false;
        }
        readGroups.Resize(static_cast<int>(g));
        for (uint32_t i = 0; i < g && in.Ok(); i++) {
            MaterialGroup& group = readGroups[static_cast<int>(i)];
            group.firstIndex = in.U16();
            group.primitiveCount = in.U16();
            // Four references per group: the group's texture, the mesh texture, the second layer
            // and the lightmap, in the order WriteRecord writes them.
            TextureRef refs[4];
            for (TextureRef& r : refs) {
                r.Read(in);
            }
            group.textureName = refs[0].name;
            group.layers[0] = refs[0];
            // The first group with a non-empty second reference supplies the mesh texture, while
            // the lightmap comes from the last group read.
            if (meshTexture.Size() == 0 && refs[1].name.Size() != 0) {
                meshTexture = refs[1].name;
            }
            group.layers[1] = refs[2];
            lm = refs[3];
        }
    }
    if (!in.Ok()) {
        return false;
    }
    // An index equal to or above the vertex count, such as 10 with 10 vertices, refuses the
    // record, so every stored index names an existing vertex.
    for (int i = 0; i < idx.Count(); i++) {
        if (idx[i] >= v.Count()) {
            return false;
        }
    }
    name = n;
    matrix = Matrix4::Identity();
    if (meshClass == 1) {
        flags |= MESH_FLAG_NTU;
    }
    vertices = v;
    normals = nn;
    worldBox.min = bmin;
    worldBox.max = bmax;
    indices = idx;
    textureName = meshTexture;
    lightmap = lm;
    groups = readGroups;
    GetGroupIndexRange();
    return true;
}

bool WorldMesh::WriteRecord(Stream& stream) {
    RecordWriter out(stream);
    out.U32(kMeshRecordMagic);
    out.Str(name);
    // The matrix is written to fill the format; ReadRecord skips these 16 floats.
    const float* m = matrix.Data();
    for (int i = 0; i < 16; i++) {
        out.F32(m[i]);
    }
    out.U32((flags & MESH_FLAG_NTU) ? 1 : 2);
    WriteBlockArray(out, vertices);
    WriteBlockArray(out, normals);
    out.Box(worldBox);
    WriteIndexArray(out, indices);
    out.U32(static_cast<uint32_t>(groups.Count()));
    TextureRef meshTexture;
    meshTexture.name = textureName;
    // Every group entry repeats the mesh texture and lightmap, so the four-reference layout holds;
    // reading takes them back from the first non-empty entry and the last entry.
    for (int i = 0; i < groups.Count(); i++) {
        out.U16(static_cast<uint16_t>(groups[i].firstIndex));
        out.U16(static_cast<uint16_t>(groups[i].primitiveCount));
        groups[i].layers[0].Write(out);
        meshTexture.Write(out);
        groups[i].layers[1].Write(out);
        lightmap.Write(out);
    }
    GetGroupIndexRange();
    return true;
}

bool WorldMesh::SaveEntity(Stream& stream) {
    RecordWriter out(stream);
    out.U32(ENTITY_WORLDMESH);
    out.Str(fileName);
    out.Str(name);
    out.F32(scale);
    // The centred flag is stored as the byte 0x80, and as zero otherwise.
    out.I8((flags & MESH_FLAG_CENTRED) ? static_cast<int8_t>(0x80) : 0);
    if (!out.U16(kTokenWorldMesh)) {
        return false;
    }
    Entity::SaveEntity(stream);
    out.Vec3(position);
    out.F32(rotation.x);
    out.F32(rotation.y);
    out.F32(rotation.z);
    out.F32(rotation.w);
    // This byte tells LoadEntity whether physics data follows the texture names; that data comes
    // from the physics hooks, and without hooks the save still succeeds.
    out.U8(physicsObject ? 1 : 0);
    detailMap.Write(out);
    out.Str(normalMapName);
    out.Str(cubeMapName);
    if (physicsObject && gPhysicsHooks) {
        return gPhysicsHooks->SavePhysicsObject(physicsObject, stream);
    }
    return true;
}

bool WorldMesh::LoadEntity(Stream& stream) {
    RecordReader in(stream);
    uint16_t token = in.U16();
    if (!in.Ok() || token != kTokenWorldMesh) {
        // "Token test failure: WorldMesh::LoadEntity()\n" goes to the log only.
        return false;
    }
    if (!Entity::LoadEntity(stream)) {
        return false;
    }
    // Fields after the Entity part are read into temporaries and copied into the mesh only once
    // the whole block has been read.
    RecordReader rest(stream);
    Vector3 p = rest.Vec3();
    float qx = rest.F32(), qy = rest.F32(), qz = rest.F32(), qw = rest.F32();
    uint8_t hasPhysics = rest.U8();
    TextureRef detail = detailMap;
    detail.Read(rest);
    String normalMap = normalMapName, cubeMap = cubeMapName;
    rest.Str(normalMap);
    rest.Str(cubeMap);
    if (!rest.Ok()) {
        return false;
    }
    detailMap = detail;
    normalMapName = normalMap;
    cubeMapName = cubeMap;
    // The quaternion is written x, y, z, w, but this constructor takes w first, so the arguments
    // are reordered to match.
    SetPosRot(p, Quaternion(qw, qx, qy, qz));
    if (hasPhysics) {
        // Kind and mass are read before the object is created with them; a failed creation or
        // missing hooks fails the load.
        int32_t kind = rest.I32();
        float mass = rest.F32();
        if (!rest.Ok()) {
            return false;
        }
        CreatePhysicsObject(kind, mass, -1, 1);
        if (!physicsObject || !gPhysicsHooks) {
            return false;
        }
        return gPhysicsHooks->LoadPhysicsObject(physicsObject, stream);
    }
    return true;
}

void WorldMesh::ComputeBounds() {
    // localBox copies the box in vertex space, since the vertices are not transformed by the
    // matrix here.
    worldBox.Reset();
    for (int i = 0; i < vertices.Count(); i++) {
        worldBox.AddPoint(VertexPosition(i));
    }
    localBox = worldBox;
}

void WorldMesh::TransformToLocal() {
    // Bakes the inverse matrix into the vertices, turning world positions into local ones;
    // worldBox is rebuilt from the new positions while localBox is left as it was.
    Matrix4 inverse = matrix.Inverse();
    worldBox.Reset();
    for (int i = 0; i < vertices.Count(); i++) {
        Vector3 p = inverse.TransformPoint(VertexPosition(i));
        vertices[i].x = p.x;
        vertices[i].y = p.y;
        vertices[i].z = p.z;
        worldBox.AddPoint(p);
    }
}

void WorldMesh::ApplyScale(float factor) {
    // A factor of exactly 1 changes nothing and also skips the bounds recomputation.
    if (factor == 1.0f) {
        return;
    }
    for (int i = 0; i < vertices.Count(); i++) {
        vertices[i].x *= factor;
        vertices[i].y *= factor;
        vertices[i].z *= factor;
    }
    ComputeBounds();
}

void WorldMesh::CenterVertices(Vector3& centre) {
    // The centre is the box midpoint: bounds (0,0,0) to (4,2,6) give centre (2,1,3), and the
    // vertices then span (-2,-1,-3) to (2,1,3); the flag set afterwards is what SaveEntity writes
    // as 0x80.
    ComputeBounds();
    Vector3 size = worldBox.max - worldBox.min;
    centre = worldBox.max - size * 0.5f;
    for (int i = 0; i < vertices.Count(); i++) {
        vertices[i].x -= centre.x;
        vertices[i].y -= centre.y;
        vertices[i].z -= centre.z;
    }
    ComputeBounds();
    flags |= MESH_FLAG_CENTRED;
}

void WorldMesh::FindNearestVertex(const Vector3& point, float& distance, Vector3& vertex) {
    if (vertices.Count() == 0) {
        // Callers never pass an empty mesh; answer with the point itself.
        distance = 0.0f;
        vertex = point;
        return;
    }
    // The query point is brought into vertex space once, so the loop compares squared distances
    // and takes one square root at the end; the distance is in local units, while the returned
    // vertex is in world space.
    Vector3 local = matrix.Inverse().TransformPoint(point);
    int best = 0;
    Vector3 d = VertexPosition(0) - local;
    float bestSq = d.Dot(d);
    for (int i = 1; i < vertices.Count(); i++) {
        d = VertexPosition(i) - local;
        float sq = d.Dot(d);
        if (sq < bestSq) {
            bestSq = sq;
            best = i;
        }
    }
    vertex = matrix.TransformPoint(VertexPosition(best));
    distance = std::sqrt(bestSq);
}

void WorldMesh::GetRandomPoint(Vector3& out) {
    if (vertices.Count() == 0) {
        out = Vector3(0.0f, 0.0f, 0.0f);
    } else {
        // Picks a vertex by rand() modulo the count and scales it by the entity scale without
        // applying the matrix.
        out = VertexPosition(std::rand() % vertices.Count());
    }
    out = out * scale;
}

void WorldMesh::GetFirstTrianglePlane(Plane& out) {
    // With fewer than three indices the plane is left as the caller passed it.
    if (indices.Count() < 3) {
        return;
    }
    // The first triangle's points go in reverse order, index 2 then 1 then 0, which flips the
    // winding the plane is built from.
    out = Plane::FromPoints(VertexPosition(indices[2]), VertexPosition(indices[1]),
                            VertexPosition(indices[0]));
}

void WorldMesh::AddSpecularLight(Entity* light) {
    if ((flags & MESH_FLAG_UNLIT) || !light) {
        return;
    }
    // Only two slots exist; once both hold lights, any further light is dropped.
    for (Entity*& slot : specularLights) {
        if (!slot) {
            slot = light;
            return;
        }
    }
}

/*
 * Reads and writes the package record of a mesh and works out which vertices each material group
 * uses. Load reads the names, groups, both index lists and the vertex, normal and tangent arrays
 * into a copy of the mesh. It checks that every index names a vertex, cuts texture paths down to
 * base names and computes the group vertex ranges, and only then assigns the copy back. Save
 * writes the same fields in the same order, and SetMapName stores a map name and sets that kind's
 * bit in mapFlags.
 */
#include "world/Mesh.h"

#include "core/Stream.h"
#include "world/MeshArrays.h"

// Reads into locals and assigns them only while the reader is still ok, so a failed read leaves
// the reference unchanged.
bool TextureRef::Read(RecordReader& in) {
    String n = name;
    in.Str(n);
    float ou = in.F32(), ov = in.F32(), su = in.F32(), sv = in.F32();
    if (!in.Ok()) {
        return false;
    }
    name = n;
    offsetU = ou;
    offsetV = ov;
    scaleU = su;
    scaleV = sv;
    return true;
}

bool TextureRef::Write(RecordWriter& out) const {
    out.Str(name);
    out.F32(offsetU);
    out.F32(offsetV);
    out.F32(scaleU);
    out.F32(scaleV);
    return out.Ok();
}

String TextureBaseName(const String& path) {
    return StripExtension(GetFileName(path));
}

bool Mesh::IndicesInRange() const {
    const int n = vertices.Count();
    for (int i = 0; i < indices.Count(); i++) {
        if (indices[i] >= n) {
            return false;
        }
    }
    for (int i = 0; i < stripIndices.Count(); i++) {
        if (stripIndices[i] >= n) {
            return false;
        }
    }
    return true;
}

bool Mesh::Load(Stream& stream) {
    RecordReader in(stream);
    // Read into a copy so that a refused record leaves this mesh untouched.
    Mesh m(*this);
    in.Str(m.objectName);
    in.Str(m.textureName);
    in.Str(m.normalMapName);

    uint32_t g = in.U32();
    // The count is tested as signed, so a stored 0 or a value with the top bit set, such as
    // 0x80000000, leaves the copied groups as they were.
    if (in.Ok() && static_cast<int32_t>(g) >= 1) {
        // Each group holds at least a 4-byte name count and two u32.
        if (!in.Count(g, 12)) {
            return false;
        }
        m.groups.Resize(static_cast<int>(g));
        for (uint32_t i = 0; i < g && in.Ok(); i++) {
            MaterialGroup& group = m.groups[static_cast<int>(i)];
            in.Str(group.textureName);
            group.firstIndex = in.U32();
            group.primitiveCount = in.U32();
            group.textureName = TextureBaseName(group.textureName);
        }
    }
    // The order must match Save exactly, since the record carries no field tags.
    ReadIndexArray(in, m.indices);
    ReadIndexArray(in, m.stripIndices);
    ReadBlockArray(in, m.vertices);
    ReadBlockArray(in, m.normals);
    ReadBlockArray(in, m.tangents);
    // This runs after every array is read, so an index list kept from before (its stored count was
    // below 1) is still checked against a newly read vertex array.
    if (!in.Ok() || !m.IndicesInRange()) {
        return false;
    }
    if (m.textureName.Size() > 0) {
        m.textureName = TextureBaseName(m.textureName);
    }
    if (m.normalMapName.Size() > 0) {
        m.normalMapName = TextureBaseName(m.normalMapName);
    }
    // This needs the final index lists and vertex count, so it must follow the range check and
    // come before the copy is assigned.
    m.GetGroupIndexRange();
    *this = m;
    return true;
}

bool Mesh::Save(Stream& stream) const {
    RecordWriter out(stream);
    out.Str(objectName);
    out.Str(textureName);
    out.Str(normalMapName);
    out.U32(static_cast<uint32_t>(groups.Count()));
    for (int i = 0; i < groups.Count(); i++) {
        out.Str(groups[i].textureName);
        out.U32(groups[i].firstIndex);
        out.U32(groups[i].primitiveCount);
    }
    WriteIndexArray(out, indices);
    WriteIndexArray(out, stripIndices);
    WriteBlockArray(out, vertices);
    WriteBlockArray(out, normals);
    WriteBlockArray(out, tangents);
    return out.Ok();
}

void Mesh::GetGroupIndexRange() {
    // The strip list is used whenever it is non-empty, and the plain list only otherwise.
    const Array<uint16_t>& list = stripIndices.Count() > 0 ? stripIndices : indices;
    if (list.Count() == 0) {
        return;
    }
    const int64_t total = list.Count();
    for (int i = 0; i < groups.Count(); i++) {
        MaterialGroup& group = groups[i];
        // Group ranges come from files: clamp them to the list in use.
        int64_t first = group.firstIndex;
        // A group ends where the next one begins, and the last ends at the list's end. With 30
        // indices and groups starting at 0 and 12, the ranges are [0,12) and [12,30).
        int64_t end = i + 1 < groups.Count() ? groups[i + 1].firstIndex : total;
        if (first > total) {
            first = total;
        }
        if (end > total) {
            end = total;
        }
        int64_t smallest = vertices.Count();
        int64_t largest = 0;
        // For indices 5, 3 and 9, this gives minVertex 3 and vertexCount 9 - 3 + 1 = 7.
        for (int64_t k = first; k < end; k++) {
            int64_t v = list[static_cast<int>(k)];
            if (v < smallest) {
                smallest = v;
            }
            if (v > largest) {
                largest = v;
            }
        }
        group.minVertex = static_cast<uint32_t>(smallest);
        group.vertexCount = static_cast<uint32_t>(largest - smallest + 1);
    }
}

void Mesh::SetMapName(int kind, const String& name) {
    switch (kind) {
    // Each kind is one flag bit. Only 1, 2, 4 and 8 are accepted, and any other value returns
    // without touching mapFlags.
    case 1: lightmap.name = name; break;
    case 2: normalMapName = name; break;
    case 4: cubeMapName = name; break;
    case 8: detailMap.name = name; break;
    default: return;
    }
    mapFlags |= static_cast<uint32_t>(kind);
}

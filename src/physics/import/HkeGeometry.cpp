#include "physics/import/HkeGeometry.h"

#include "physics/import/HkeTokenizer.h"

#include <cmath>

int HkeGeometry::instanceCount = 1;

namespace {

// Bytes one value of a count takes at least in the input: a binary value has
// its fixed size, an ASCII value one character and a separator.
int64_t MinimumBytes(const HkeTokenizer& tokenizer, int64_t values)
{
    return values * (tokenizer.IsBinary() ? 4 : 2);
}

} // namespace

HkeGeometry::HkeGeometry(HkeWorld* /*parent*/)
{
    MakeDefaultName(instanceCount);
    ++instanceCount;
}

std::unique_ptr<HkeGeometry> HkeGeometry::Create(const HkeToken& type, HkeWorld* p)
{
    if (type.Is("Inline"))
        return std::make_unique<HkeGeometry>(p);
    return nullptr;
}

void HkeGeometry::Import(HkeTokenizer& tokenizer, HkeErrorContext& /*context*/)
{
    tokenizer.ReadString(nameBuffer);
    SetName(nameBuffer);
    mesh.reset();
    // Counts are checked against what is left of the input before anything
    // is sized from them; a block that does not fit has no mesh and is
    // passed over up to its END_GEOMETRY.
    const HkeToken end("END_GEOMETRY", false);
    int nonFiniteBefore = tokenizer.GetNonFiniteCount();
    int32_t vertexCount = 0;
    tokenizer.ReadInt(vertexCount);
    if (vertexCount < 0 || MinimumBytes(tokenizer, int64_t(vertexCount) * 3) > int64_t(tokenizer.Remaining())) {
        tokenizer.FindToken(end);
        return;
    }
    auto m = std::make_unique<HkeMesh>();
    m->vertices.resize(static_cast<size_t>(vertexCount));
    for (Vector3& v : m->vertices) {
        float f[3];
        tokenizer.ReadVector(f);
        v.Set(f[0], f[1], f[2]);
    }
    int32_t triangleCount = 0;
    tokenizer.ReadInt(triangleCount);
    if (triangleCount < 0 || MinimumBytes(tokenizer, int64_t(triangleCount) * 3) > int64_t(tokenizer.Remaining())) {
        tokenizer.FindToken(end);
        return;
    }
    m->indices.resize(static_cast<size_t>(triangleCount) * 3);
    bool inRange = true;
    for (int32_t& index : m->indices) {
        tokenizer.ReadInt(index);
        if (index < 0 || index >= vertexCount)
            inRange = false;
    }
    tokenizer.Expect("END_GEOMETRY");
    if (inRange && tokenizer.GetNonFiniteCount() == nonFiniteBefore)
        mesh = std::move(m);
}

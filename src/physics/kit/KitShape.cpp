/*
 * Builds the kit's reference-counted collision shapes over Bullet shapes. Primitives are usable at
 * once. Triangle meshes first copy their finite triangles and their vertices into arrays the shape
 * owns, behind a btTriangleIndexVertexArray. They become usable only when AttachMoppCode wraps a
 * compiled or cached tree in a btBvhTriangleMeshShape. CreateMovableMesh wraps the same mesh data
 * in a GImpact shape instead. The checksum covers the copied arrays, so a cached tree can be
 * matched to its mesh.
 */
#include "physics/kit/KitShape.h"

#include "physics/kit/KitConvert.h"
#include "physics/kit/KitHull.h"
#include "physics/kit/KitMoppCode.h"

#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>
#include <zlib.h>

#include <type_traits>

KitShape::~KitShape()
{
    // The tree shape reads the mesh interface and the code: it goes first.
    delete shape;
    for (KitShape* child : children)
        child->RemoveReference();
}

void KitShape::RemoveReference()
{
    // The creator starts the count at 1; the release that brings it to zero deletes the shape, and
    // no holder may use the pointer after its own release.
    if (--references <= 0)
        delete this;
}

KitShape* KitShape::CreateSphere(float radius)
{
    KitShape* s = new KitShape();
    s->kind = KIT_SHAPE_SPHERE;
    s->shape = new btSphereShape(radius);
    return s;
}

KitShape* KitShape::CreateBox(const Vector3& halfExtents)
{
    KitShape* s = new KitShape();
    s->kind = KIT_SHAPE_BOX;
    s->shape = new btBoxShape(ToKit(halfExtents));
    return s;
}

KitShape* KitShape::CreateConvexVertices(const Vector3* points, int count, float margin)
{
    // Fewer than four points, or any non-finite one, refuses the whole shape rather than dropping
    // points.
    if (!points || count < 4)
        return nullptr;
    for (int i = 0; i < count; ++i)
        if (!KitHull::IsFinite(points[i]))
            return nullptr;
    btConvexHullShape* hull = new btConvexHullShape();
    btConvexHullComputer inner;
    // At most a quarter of the distance from the hull's centre to its
    // nearest face, so that a thin hull keeps its shape.
    const float drawnIn =
        margin > 0.0f ? inner.compute(&points[0].x, sizeof(Vector3), count, margin, 0.25f) : -1.0f;
    // compute returns how far the faces were actually drawn in, or -1 on failure. That distance
    // becomes the margin, so the drawn-in hull plus its margin stands where the given points were.
    // With no margin, drawnIn is -1 and the raw points are used.
    if (drawnIn > 0.0f && inner.vertices.size() >= 4) {
        for (int i = 0; i < inner.vertices.size(); ++i)
            hull->addPoint(inner.vertices[i], false);
        hull->setMargin(drawnIn);
    } else {
        for (int i = 0; i < count; ++i)
            hull->addPoint(ToKit(points[i]), false);
        // Raw points get a zero margin, so the collision surface is the hull of the points itself.
        hull->setMargin(0.0f);
    }
    // addPoint ran with recalculation off, so the local box is computed only once, here.
    hull->recalcLocalAabb();
    KitShape* s = new KitShape();
    s->kind = KIT_SHAPE_CONVEX_VERTICES;
    s->shape = hull;
    return s;
}

KitShape* KitShape::CreateTriangle(const Vector3& a, const Vector3& b, const Vector3& c, float radius)
{
    if (!KitHull::IsFinite(a) || !KitHull::IsFinite(b) || !KitHull::IsFinite(c))
        return nullptr;
    KitShape* s = new KitShape();
    s->kind = KIT_SHAPE_TRIANGLE;
    btTriangleShape* t = new btTriangleShape(ToKit(a), ToKit(b), ToKit(c));
    // The margin is the convex radius, the thickness around the plate.
    t->setMargin(radius);
    s->shape = t;
    return s;
}

KitShape* KitShape::CreateMovableMesh(const Vector3* positions, int vertexCount, const uint16_t* indices,
                                      int indexCount, float radius)
{
    // Builds the same owned mesh data as a static mesh. Wrapping it in a GImpact shape makes it
    // usable without AttachMoppCode. Its kind stays KIT_SHAPE_BV_TREE.
    KitShape* s = CreateTriangleMesh(positions, vertexCount, indices, indexCount, radius);
    if (!s)
        return nullptr;
    btGImpactMeshShape* mesh = new btGImpactMeshShape(s->meshInterface.get());
    mesh->setMargin(radius);
    mesh->updateBound();
    s->shape = mesh;
    return s;
}

KitShape* KitShape::CreateMultiSphere(const Vector3* centres, const float* radii, int count)
{
    // Null for no spheres or a missing array; the radii themselves are not checked.
    if (!centres || !radii || count < 1)
        return nullptr;
    // Converted element by element into the library's vector and scalar types that
    // btMultiSphereShape takes.
    std::vector<btVector3> c;
    std::vector<btScalar> r;
    for (int i = 0; i < count; ++i) {
        c.emplace_back(centres[i].x, centres[i].y, centres[i].z);
        r.push_back(radii[i]);
    }
    KitShape* s = new KitShape();
    s->kind = KIT_SHAPE_MULTI_SPHERE;
    s->shape = new btMultiSphereShape(c.data(), r.data(), count);
    return s;
}

namespace {

// The triangles with finite corners, and their box. False when an index is
// past the vertices or nothing is kept.
template <class Index>
bool KeepFiniteTriangles(const Vector3* positions, int vertexCount, const Index* indices, int indexCount,
                         std::vector<Index>& kept, btVector3& boxMin, btVector3& boxMax)
{
    if (!positions || !indices || vertexCount <= 0 || indexCount < 3)
        return false;
    // Trailing indices past the last full triangle are ignored: 7 indices give 2 triangles, and
    // index 6 is never read.
    int triangles = indexCount / 3;
    // Every index is range-checked before any triangle is kept. So one bad index refuses the whole
    // mesh, even in a triangle that would later be dropped as non-finite.
    for (int i = 0; i < triangles * 3; ++i) {
        // Only a signed type can hold a negative index; for uint16_t this test is compiled out.
        if constexpr (std::is_signed_v<Index>)
            if (indices[i] < 0)
                return false;
        // Widening to 64 bits makes the comparison the same for both index types.
        if (static_cast<int64_t>(indices[i]) >= vertexCount)
            return false;
    }
    // A triangle with a non-finite corner is left out: the tree's bounds and
    // quantisation (and every query through it) would be poisoned by it.
    // The box of the kept triangles is gathered on the way.
    kept.reserve(static_cast<size_t>(triangles) * 3);
    // The box starts inverted, so the first kept corner sets both ends.
    boxMin.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    boxMax.setValue(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    for (int t = 0; t < triangles; ++t) {
        const Index* tri = indices + t * 3;
        if (!KitHull::IsFinite(positions[tri[0]]) || !KitHull::IsFinite(positions[tri[1]]) ||
            !KitHull::IsFinite(positions[tri[2]]))
            continue;
        kept.insert(kept.end(), tri, tri + 3);
        for (int k = 0; k < 3; ++k) {
            const btVector3 corner = ToKit(positions[tri[k]]);
            boxMin.setMin(corner);
            boxMax.setMax(corner);
        }
    }
    // False when every triangle had a non-finite corner, so the caller returns null.
    return !kept.empty();
}

} // namespace

template <class Index>
KitShape* KitShape::CreateIndexedMesh(const Vector3* positions, int vertexCount, const Index* indices, int indexCount,
                                      float radius, std::vector<Index> KitShape::*store)
{
    std::vector<Index> kept;
    btVector3 boxMin, boxMax;
    if (!KeepFiniteTriangles(positions, vertexCount, indices, indexCount, kept, boxMin, boxMax))
        return nullptr;
    KitShape* s = new KitShape();
    // The member pointer picks which index vector holds the kept triangles. The other stays empty,
    // so the sums in GetTriangleCount and GetMeshChecksum count one set.
    std::vector<Index>& stored = s->*store;
    stored = std::move(kept);
    // The library reads the indices in place through this pointer, so the stored vector must not
    // be resized while the mesh interface lives.
    s->FinishTriangleMesh(positions, vertexCount, reinterpret_cast<const unsigned char*>(stored.data()),
                          static_cast<int>(stored.size() / 3), sizeof(Index) == 4, radius, boxMin, boxMax);
    return s;
}

KitShape* KitShape::CreateTriangleMesh(const Vector3* positions, int vertexCount, const uint16_t* indices,
                                       int indexCount, float radius)
{
    return CreateIndexedMesh(positions, vertexCount, indices, indexCount, radius, &KitShape::indices);
}

KitShape* KitShape::CreateTriangleMesh32(const Vector3* positions, int vertexCount, const int32_t* indices,
                                         int indexCount, float radius)
{
    return CreateIndexedMesh(positions, vertexCount, indices, indexCount, radius, &KitShape::indices32);
}

void KitShape::FinishTriangleMesh(const Vector3* vertices, int vertexCount, const unsigned char* indexBase,
                                  int triangles, bool wide, float convexRadius, const btVector3& boxMin,
                                  const btVector3& boxMax)
{
    kind = KIT_SHAPE_BV_TREE;
    radius = convexRadius;
    // Sized for every vertex so the original indices stay valid. Slots of non-finite vertices are
    // skipped and stay zero from resize.
    positions.resize(static_cast<size_t>(vertexCount) * 3);
    for (int i = 0; i < vertexCount; ++i) {
        // Only left-out triangles use a non-finite vertex; zero keeps it out of the library.
        if (!KitHull::IsFinite(vertices[i]))
            continue;
        positions[i * 3] = vertices[i].x;
        positions[i * 3 + 1] = vertices[i].y;
        positions[i * 3 + 2] = vertices[i].z;
    }
    // The index type tells the library how wide each index is. The stride is three indices per
    // triangle: 6 bytes for 16-bit indices, 12 for 32-bit.
    PHY_ScalarType type = wide ? PHY_INTEGER : PHY_SHORT;
    btIndexedMesh part;
    part.m_numTriangles = triangles;
    part.m_triangleIndexBase = indexBase;
    part.m_triangleIndexStride = 3 * (wide ? sizeof(int32_t) : sizeof(uint16_t));
    part.m_numVertices = vertexCount;
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(positions.data());
    part.m_vertexStride = 3 * sizeof(float);
    part.m_indexType = type;
    part.m_vertexType = PHY_FLOAT;
    meshInterface = std::make_unique<btTriangleIndexVertexArray>();
    meshInterface->addIndexedMesh(part, type);
    // Given the box, the library need not find it again when the tree shape
    // is made: that search walks every triangle six times, the largest cost of
    // a start whose tree comes from the cache. Within the library's search
    // range both boxes are the same numbers; past it the search is left to run.
    if (boxMin.x() > -BT_LARGE_FLOAT && boxMin.y() > -BT_LARGE_FLOAT && boxMin.z() > -BT_LARGE_FLOAT &&
        boxMax.x() < BT_LARGE_FLOAT && boxMax.y() < BT_LARGE_FLOAT && boxMax.z() < BT_LARGE_FLOAT)
        meshInterface->setPremadeAabb(boxMin, boxMax);
}

uint32_t KitShape::GetMeshChecksum() const
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // An empty array is left out: a null buffer would start the sum again.
    auto add = [&crc](const void* data, size_t bytes) {
        if (bytes > 0)
            crc = crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(bytes));
    };
    // Positions, then 16-bit indices, then 32-bit indices feed one running CRC. Non-finite
    // vertices were zeroed, so meshes that differ only in those values get the same sum.
    add(positions.data(), positions.size() * sizeof(float));
    add(indices.data(), indices.size() * sizeof(uint16_t));
    add(indices32.data(), indices32.size() * sizeof(int32_t));
    return static_cast<uint32_t>(crc);
}

KitMoppCode* KitShape::CompileMoppCode() const
{
    // Only shapes with a mesh interface can have a tree; primitives give null.
    if (!meshInterface)
        return nullptr;
    KitMoppCode* c = new KitMoppCode();
    c->Build(meshInterface.get());
    return c;
}

void KitShape::AttachMoppCode(KitMoppCode* newCode)
{
    // Refused when there is no mesh, no code, or a library shape already exists (a movable mesh,
    // or a tree already attached). On refusal newCode is not taken, so the caller still owns it.
    if (!meshInterface || !newCode || shape)
        return;
    code.reset(newCode);
    // true asks for quantised AABB compression, matching the quantised nodes KitMoppCode builds.
    // false skips building a tree, since the attached code is the tree.
    btBvhTriangleMeshShape* tree = new btBvhTriangleMeshShape(meshInterface.get(), true, false);
    tree->setOptimizedBvh(code.get());
    tree->setMargin(radius);
    shape = tree;
}

Vector3 KitShape::ComputeInertia(float mass) const
{
    btVector3 inertia(0, 0, 0);
    // Static triangle meshes are concave and keep zero inertia; convex shapes and GImpact meshes
    // compute it. A zero or negative mass also gives zero.
    if (shape && mass > 0.0f && (!shape->isConcave() || shape->getShapeType() == GIMPACT_SHAPE_PROXYTYPE))
        shape->calculateLocalInertia(mass, inertia);
    return FromKit(inertia);
}

void KitShape::GetBounds(Vector3& min, Vector3& max) const
{
    // A shape with no library shape yet (a mesh without a tree) reports a zero box at the origin.
    btVector3 a(0, 0, 0), b(0, 0, 0);
    if (shape) {
        btTransform t;
        t.setIdentity();
        // The identity transform gives the shape's box in its own space.
        shape->getAabb(t, a, b);
    }
    min = FromKit(a);
    max = FromKit(b);
}

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "math/Vector3.h"

class btCollisionShape;
class btTriangleIndexVertexArray;
class btVector3;
class KitMoppCode;

// Shape kinds, valued as the kit's own shape-type codes.
enum KitShapeKind {
    KIT_SHAPE_BV_TREE = 2,
    KIT_SHAPE_SPHERE = 5,
    KIT_SHAPE_TRIANGLE = 7,
    KIT_SHAPE_BOX = 8,
    KIT_SHAPE_CONVEX_VERTICES = 11,
    KIT_SHAPE_MULTI_SPHERE = 12,
    KIT_SHAPE_LIST = 14,
    KIT_SHAPE_TRANSFORM = 16,
};

// A collision shape of the kit layer, reference counted: the creator holds
// the first reference, a body takes over one reference from whoever builds
// it, and the last release deletes the shape. Game code sees only this
// class, never the library's shape types.
class KitShape {
public:
    ~KitShape();
    KitShape(const KitShape&) = delete;
    KitShape& operator=(const KitShape&) = delete;

    static KitShape* CreateSphere(float radius);
    static KitShape* CreateBox(const Vector3& halfExtents);
    // Null for fewer than 4 points or a non-finite one. With a margin, the
    // hull is drawn in by it (by less on a thin hull) and collides with that
    // margin around it: the same surface, with edges rounded by the margin,
    // which the library's contact tests need to rest stably; without one,
    // or where the hull cannot be drawn in, the points stand as they are.
    static KitShape* CreateConvexVertices(const Vector3* points, int count, float margin = 0.0f);
    // One triangle with a convex radius (a thin movable plate); null for a
    // non-finite corner.
    static KitShape* CreateTriangle(const Vector3& a, const Vector3& b, const Vector3& c, float radius);
    // A movable triangle mesh (its own tree, built in memory); null without
    // triangles or with an index past the vertices.
    static KitShape* CreateMovableMesh(const Vector3* positions, int vertexCount, const uint16_t* indices,
                                       int indexCount, float radius);
    // Spheres as (centre, radius); null for none.
    static KitShape* CreateMultiSphere(const Vector3* centres, const float* radii, int count);
    // A triangle mesh over copies of the positions and 16-bit indices (three
    // per triangle). It has no tree yet: AttachMoppCode completes it.
    // Triangles with a non-finite corner are left out. Null without vertices
    // or (kept) triangles, or with an index past the vertices. The kept
    // triangles' box goes to the library with them.
    static KitShape* CreateTriangleMesh(const Vector3* positions, int vertexCount, const uint16_t* indices,
                                        int indexCount, float radius);

    // The same over 32-bit indices (scene meshes).
    static KitShape* CreateTriangleMesh32(const Vector3* positions, int vertexCount, const int32_t* indices,
                                          int indexCount, float radius);

    // Triangle meshes only.
    int GetTriangleCount() const { return static_cast<int>((indices.size() + indices32.size()) / 3); }
    // Checksum of the triangle data, so a cached tree is never used for
    // another mesh of the same name and vertex count.
    uint32_t GetMeshChecksum() const;
    // Compiles a new tree over the triangles; the caller owns it until it is attached.
    KitMoppCode* CompileMoppCode() const;
    // The shape takes ownership of the code and becomes usable.
    void AttachMoppCode(KitMoppCode* code);

    void AddReference() { ++references; }
    void RemoveReference();

    int GetKind() const { return kind; }
    bool IsUsable() const { return shape != nullptr; }
    // Inertia of a solid of this shape with the given mass (diagonal, local).
    Vector3 ComputeInertia(float mass) const;
    // Local box of the shape.
    void GetBounds(Vector3& min, Vector3& max) const;

    btCollisionShape* GetNative() const { return shape; }

private:
    friend class KitCompoundShapes;
    KitShape() = default;
    template <class Index>
    static KitShape* CreateIndexedMesh(const Vector3* positions, int vertexCount, const Index* indices,
                                       int indexCount, float radius, std::vector<Index> KitShape::*store);
    void FinishTriangleMesh(const Vector3* vertices, int vertexCount, const unsigned char* indexBase, int triangles,
                            bool wide, float convexRadius, const btVector3& boxMin, const btVector3& boxMax);

    int kind = 0;
    btCollisionShape* shape = nullptr;
    // Triangle meshes: own copies of the data the library reads in place.
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    std::vector<int32_t> indices32;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::unique_ptr<KitMoppCode> code;
    float radius = 0.0f;
    int references = 1;
    // List and transform shapes: one reference held on each child.
    std::vector<KitShape*> children;
};

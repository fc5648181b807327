/*
 * Creates rigid-body primitives from their type keyword and reads each one up to END_PRIMITIVE,
 * building a kit shape and the matching mass element. Both concrete types share ImportCommon for
 * mass, pose and collision mask and ImportCollisionsDisabled for the closing flag, and each
 * snapshots the tokenizer's non-finite count first so a NaN or infinity anywhere in the record
 * suppresses the shape. A geometric primitive looks its mesh up among the world's geometry blocks
 * and becomes a box when MatchBox recognises one, otherwise a convex vertex shape or a concave
 * triangle mesh with MOPP code. Shapes are reference counted through SetShape and the destructor.
 */
#include "physics/import/HkePrimitive.h"

#include "physics/kit/KitShape.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeGeometry.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeSubspace.h"
#include "physics/import/HkeTokenizer.h"
#include "physics/import/HkeWorld.h"
#include "physics/kit/KitMoppCode.h"

#include <cmath>

// Per-class counters starting at 1, used only for default names: the first sphere is named
// SphericalPrimitive_1.
int HkeSphericalPrimitive::instanceCount = 1;
int HkeGeometricPrimitive::instanceCount = 1;

HkePrimitive::HkePrimitive(HkeRigidBody* p) : parent(p) {}

HkePrimitive::~HkePrimitive()
{
    if (shape)
        shape->RemoveReference();
}

std::unique_ptr<HkePrimitive> HkePrimitive::Create(const HkeToken& type, HkeRigidBody* p, HkeErrorContext& context)
{
    // Asked in the registry's order: geometric, spherical, planar.
    if (type.Is("GeometricPrimitive"))
        return std::make_unique<HkeGeometricPrimitive>(p);
    if (type.Is("SphericalPrimitive"))
        return std::make_unique<HkeSphericalPrimitive>(p);
    if (type.Is("PlanarPrimitive"))
        context.Report("Planar primitives not supported in Havok 2, primitive not imported.");
    // An unknown keyword returns null without a report; the caller handles it.
    return nullptr;
}

void HkePrimitive::SetShape(KitShape* s)
{
    // Takes over the reference held by s and releases the old shape's, so replacing a shape keeps
    // one reference at a time; s may be null.
    if (shape)
        shape->RemoveReference();
    shape = s;
}

void HkePrimitive::ImportCommon(HkeTokenizer& tokenizer)
{
    tokenizer.Expect("MASS");
    tokenizer.ReadFloat(mass);
    HkeQuaternion q;
    tokenizer.Expect("ROTATION");
    tokenizer.ReadRotation(q);
    float t[3];
    tokenizer.Expect("TRANSLATION");
    tokenizer.ReadVector(t);
    // COLLISION_MASK appears only in versions above 1349; older files leave the mask at 0.
    if (tokenizer.GetVersion() > 1349) {
        tokenizer.Expect("COLLISION_MASK");
        tokenizer.ReadUnsigned(collisionMask);
    }
    transform = KitTransform::FromQuaternion(q.x, q.y, q.z, q.w, Vector3(t[0], t[1], t[2]));
}

void HkePrimitive::ImportCollisionsDisabled(HkeTokenizer& tokenizer)
{
    tokenizer.Expect("COLLISIONS_DISABLED");
    tokenizer.ReadBool(collisionsDisabled);
}

HkeSphericalPrimitive::HkeSphericalPrimitive(HkeRigidBody* p) : HkePrimitive(p)
{
    MakeDefaultName(instanceCount);
    ++instanceCount;
}

void HkeSphericalPrimitive::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    // The name read replaces the default one. The context pushed here is popped at the end, with
    // no return in between.
    tokenizer.ReadString(nameBuffer);
    SetName(nameBuffer);
    context.Push("SPHERE PRIMITIVE", GetName());
    int nonFiniteBefore = tokenizer.GetNonFiniteCount();
    ImportCommon(tokenizer);
    float radius = 0.0f;
    tokenizer.Expect("RADIUS");
    tokenizer.ReadFloat(radius);
    // A primitive holding a NaN or an infinity builds nothing.
    if (tokenizer.GetNonFiniteCount() == nonFiniteBefore) {
        // Built from the raw radius; for a non-positive radius Sphere() still yields the all-zero
        // mass element.
        SetShape(KitShape::CreateSphere(radius));
        massElement = HkeMassElement::Sphere(radius, mass);
    }
    ImportCollisionsDisabled(tokenizer);
    tokenizer.Expect("END_PRIMITIVE");
    context.Pop();
}

HkeGeometricPrimitive::HkeGeometricPrimitive(HkeRigidBody* p) : HkePrimitive(p)
{
    MakeDefaultName(instanceCount);
    ++instanceCount;
}

void HkeGeometricPrimitive::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    tokenizer.ReadString(nameBuffer);
    SetName(nameBuffer);
    context.Push("GEOMETRIC PRIMITIVE", GetName());
    int nonFiniteBefore = tokenizer.GetNonFiniteCount();
    ImportCommon(tokenizer);
    tokenizer.Expect("GEOMETRY");
    tokenizer.ReadString(nameBuffer);
    // parent must be non-null and belong to a collection whose subspace has a world; the geometry
    // is looked up there by name.
    HkeWorld* world = parent->GetCollection()->GetSubspace()->GetWorld();
    HkeGeometry* block = world->FindGeometry(nameBuffer.c_str());
    geometry = block ? block->GetMesh() : nullptr;
    // A name that matches no block, or a block without a mesh: no shape.
    if (!geometry)
        HkePrintLine("Unknown geometry used in Geometric Primitive");
    bool convex = false;
    // CONVEX appears only in versions above 139; older files take the concave path unless the mesh
    // is a box.
    if (tokenizer.GetVersion() > 139) {
        tokenizer.Expect("CONVEX");
        tokenizer.ReadBool(convex);
    }
    if (geometry && !convex && mass > 0.0f) {
        context.Report("Warning : Movable concave primitive. Notice that collisions between concave objects are "
                       "not supported");
        // The radius is written into the shared mesh block, so any later primitive using this
        // geometry sees 0.01 too; it reaches CreateTriangleMesh32 below.
        geometry->radius = 0.01f;
    }
    if (geometry && tokenizer.GetNonFiniteCount() == nonFiniteBefore) {
        Vector3 halfExtents;
        KitTransform placement;
        // The box test comes first, so an eight-corner box mesh becomes a box whether or not it is
        // flagged convex. Its placement inside the mesh is appended to the transform because
        // CreateBox and Box() work about the box's centre and axes.
        if (MatchBox(*geometry, halfExtents, placement, 0.01f)) {
            SetShape(KitShape::CreateBox(halfExtents));
            transform = transform * placement;
            massElement = HkeMassElement::Box(halfExtents, mass);
        } else if (convex) {
            SetShape(KitShape::CreateConvexVertices(geometry->vertices.data(),
                                                    static_cast<int>(geometry->vertices.size())));
            // The hull's mass is computed only when CreateConvexVertices produced a shape.
            if (shape)
                massElement = HkeMassElement::ConvexHull(geometry->vertices, mass);
        } else {
            KitShape* mesh = KitShape::CreateTriangleMesh32(geometry->vertices.data(),
                                                            static_cast<int>(geometry->vertices.size()),
                                                            geometry->indices.data(),
                                                            static_cast<int>(geometry->indices.size()), geometry->radius);
            if (mesh) {
                // The MOPP code is compiled and attached before the mesh becomes the primitive's
                // shape.
                mesh->AttachMoppCode(mesh->CompileMoppCode());
                SetShape(mesh);
                massElement = HkeMassElement::Mesh(geometry->vertices, geometry->indices, mass);
            }
        }
    }
    ImportCollisionsDisabled(tokenizer);
    tokenizer.Expect("END_PRIMITIVE");
    context.Pop();
}

bool HkeGeometricPrimitive::MatchBox(const HkeMesh& mesh, Vector3& halfExtents, KitTransform& placement,
                                     float tolerance)
{
    // Only meshes of exactly eight vertices qualify.
    if (mesh.vertices.size() != 8)
        return false;
    const std::vector<Vector3>& c = mesh.vertices;
    // For a box the smallest enclosing sphere is centred on the mean of the
    // corners and passes through all eight.
    Vector3 centre(0.0f, 0.0f, 0.0f);
    for (const Vector3& v : c)
        centre += v;
    centre *= 1.0f / 8.0f;
    float radius = 0.0f;
    for (const Vector3& v : c)
        radius = std::max(radius, (v - centre).Length());
    for (const Vector3& v : c)
        if (!(std::fabs((v - centre).Length() - radius) < tolerance))
            return false;
    // The two shortest edges from the first corner.
    Vector3 a = c[0] - c[1];
    Vector3 b = c[0] - c[2];
    // a tracks the shortest edge and b the second shortest; a new shortest moves the old a into b
    // only when a was shorter than b. Ties keep the earlier corner, so for a cube two of the three
    // equal edges are chosen.
    for (int k = 3; k < 8; ++k) {
        Vector3 d = c[0] - c[k];
        if (d.LengthSquared() < a.LengthSquared()) {
            if (a.LengthSquared() < b.LengthSquared())
                b = a;
            a = d;
        } else if (d.LengthSquared() < b.LengthSquared()) {
            b = d;
        }
    }
    if (a.Dot(b) > 0.00001f)
        return false;
    // The third axis is the cross product, perpendicular to both edges.
    Vector3 axes[3] = {a, b, a.Cross(b)};
    for (Vector3& axis : axes) {
        float length = axis.Length();
        if (length > 0.0f)
            axis *= 1.0f / length;
    }
    // m has the axes as columns; inverted in place unless nearly singular.
    float m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = axes[j][i];
    float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    float inv[3][3];
    if (std::fabs(det) < 0.01f * 0.01f * 0.01f) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                inv[i][j] = m[i][j];
    } else {
        // Adjugate over determinant; for orthonormal axes this equals the transpose.
        float k = 1.0f / det;
        inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
        inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
        inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
        inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
        inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
        inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
        inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
        inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
        inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    }
    Vector3 mapped[8];
    Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    // Each corner is expressed in box-axis coordinates and the bounds are gathered.
    for (int k = 0; k < 8; ++k) {
        for (int i = 0; i < 3; ++i)
            mapped[k][i] = inv[i][0] * c[k].x + inv[i][1] * c[k].y + inv[i][2] * c[k].z;
        lo.Minimize(mapped[k]);
        hi.Maximize(mapped[k]);
    }
    // Every coordinate of every corner must lie within 0.001 of a bound, so each corner sits on a
    // face along all three axes.
    for (const Vector3& v : mapped)
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(v[i] - lo[i]) < 0.001f || std::fabs(v[i] - hi[i]) < 0.001f))
                return false;
    // With axes along x, y and z and corners spanning [0,2]×[0,4]×[0,6], lo = (0,0,0), hi =
    // (2,4,6), halfExtents = (1,2,3) and mid = (1,2,3).
    halfExtents = (hi - lo) * 0.5f;
    Vector3 mid = (hi + lo) * 0.5f;
    // The inverse of (rotation inv, translation -mid) taken as a rigid
    // transform: rotation inv^T, translation inv^T * mid.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            placement.r[i][j] = inv[j][i];
    // In that example inv is the identity, so placement is a pure translation by (1, 2, 3).
    placement.t = placement.Rotate(mid);
    return true;
}

/*
 * Emits the blocks of a physics scene file as chains of keyword and value calls on a SceneWriter.
 * Fields that only some formats carry are gated on the writer's version. WriteScene fixes the
 * nesting: world begin, each geometry, then the subspace holding one collection of bodies with
 * their primitives and no-collision pairs, then the closing keywords. Springs and solvers are
 * written only by callers that place them themselves. The shape builders return vertex and flat
 * triangle-index lists for WriteGeometry to emit.
 */
#include "SceneBlocks.h"

#include <cmath>

namespace {

void Vec(SceneWriter& w, const SceneVec& v)
{
    w.Vector(v.x, v.y, v.z);
}

void Rot(SceneWriter& w, const SceneRotation& r)
{
    w.Rotation(r.angle, r.axis.x, r.axis.y, r.axis.z);
}

} // namespace

void WriteWorldBegin(SceneWriter& w, const std::string& name, float scale)
{
    w.Keyword("BEGIN_WORLD").String(name);
    // The version written here comes from the same writer whose Version() gates the optional
    // fields below.
    w.Keyword("VERSION").Int(w.Version());
    w.Keyword("WORLD_SCALE").Float(scale);
}

void WriteWorldEnd(SceneWriter& w)
{
    w.Keyword("END_WORLD");
}

void WriteGeometry(SceneWriter& w, const SceneGeometry& g)
{
    w.Keyword("BEGIN_GEOMETRY").Keyword("Inline").String(g.name);
    // A vertex count precedes the vertices and a triangle count (indices / 3) precedes the flat
    // indices, so a box writes 8, 8 vectors, 12 and then 36 indices.
    w.Int(static_cast<int32_t>(g.vertices.size()));
    for (const SceneVec& v : g.vertices)
        Vec(w, v);
    w.Int(static_cast<int32_t>(g.indices.size() / 3));
    for (int32_t i : g.indices)
        w.Int(i);
    w.Keyword("END_GEOMETRY");
}

void WriteSubspaceBegin(SceneWriter& w, const SceneSubspace& s)
{
    w.Keyword("BEGIN_SUBSPACE").String(s.name);
    w.Keyword("GRAVITY");
    Vec(w, s.gravity);
    w.Keyword("TOLERANCE").Float(s.tolerance);
    // The deactivator fields exist only after version 1339, and its two frequencies are always
    // written with fixed values.
    if (w.Version() > 1339) {
        w.Keyword("HAS_DEACTIVATOR").Bool(s.hasDeactivator);
        if (s.hasDeactivator) {
            w.Keyword("DEACTIVATOR_SHORT_FREQUENCY").Float(0.2f);
            w.Keyword("DEACTIVATOR_LONG_FREQUENCY").Float(10.0f);
        }
    }
    w.Keyword("RESOLVER").Keyword("DEFAULT");
}

void WriteSubspaceEnd(SceneWriter& w)
{
    w.Keyword("END_SUBSPACE");
}

void WritePrimitive(SceneWriter& w, const ScenePrimitive& p)
{
    w.Keyword("BEGIN_PRIMITIVE").Keyword(p.type).String(p.name);
    w.Keyword("MASS").Float(p.mass);
    w.Keyword("ROTATION");
    Rot(w, p.rotation);
    w.Keyword("TRANSLATION");
    Vec(w, p.translation);
    if (w.Version() > 1349)
        w.Keyword("COLLISION_MASK").Unsigned(p.collisionMask);
    // Shape-specific fields are chosen by the type string; any other type writes none.
    if (p.type == "SphericalPrimitive") {
        w.Keyword("RADIUS").Float(p.radius);
    } else if (p.type == "GeometricPrimitive") {
        w.Keyword("GEOMETRY").String(p.geometry);
        // The convex flag is written only after version 139.
        if (w.Version() > 139)
            w.Keyword("CONVEX").Bool(p.convex);
    }
    w.Keyword("COLLISIONS_DISABLED").Bool(p.collisionsDisabled);
    w.Keyword("END_PRIMITIVE");
}

void WriteBody(SceneWriter& w, const SceneBody& b)
{
    w.Keyword("BEGIN_RIGID_BODY").String(b.name);
    w.Keyword("ELLASTICITY").Float(b.elasticity);
    w.Keyword("STATIC_FRICTION").Float(b.staticFriction);
    w.Keyword("DYNAMIC_FRICTION").Float(b.dynamicFriction);
    w.Keyword("ROTATION");
    Rot(w, b.rotation);
    w.Keyword("TRANSLATION");
    Vec(w, b.translation);
    w.Keyword("LINEAR_VELOCITY");
    Vec(w, b.linearVelocity);
    w.Keyword("ANGULAR_VELOCITY");
    Vec(w, b.angularVelocity);
    w.Keyword("COLLISIONS_DISABLED").Bool(b.collisionsDisabled);
    w.Keyword("ACTIVE").Bool(b.active);
    w.Keyword("DISPLACEMENT");
    Vec(w, b.displacement);
    // A display body is written only when named, and past version 159 it is always marked as
    // casting shadows.
    if (!b.displayBody.empty()) {
        w.Keyword("DISPLAY_BODY").String(b.displayBody);
        if (w.Version() > 159)
            w.Keyword("CASTS_SHADOWS").Bool(true);
    }
    // Primitives are nested inside the body block, before its end keyword.
    for (const ScenePrimitive& p : b.primitives)
        WritePrimitive(w, p);
    w.Keyword("END_RIGID_BODY");
}

void WriteCollection(SceneWriter& w, const SceneCollection& c)
{
    w.Keyword("BEGIN_COLLECTION").Keyword("RBCollection").String(c.name);
    w.Keyword("ODE_SOLVER").Keyword("RK45");
    w.Keyword("REFRESH_RATE").Float(60.0f);
    for (const SceneBody& b : c.bodies)
        WriteBody(w, b);
    // No-collision pairs come after all bodies, as two body names each.
    for (const auto& pair : c.noCollision)
        w.Keyword("NO_COLLISION").String(pair.first).String(pair.second);
    w.Keyword("END_COLLECTION");
}

void WriteSpring(SceneWriter& w, const SceneSpring& s)
{
    bool twoBodies = !s.bodyB.empty();
    w.Keyword("BEGIN_ACTION").Keyword("Spring").String(s.name);
    // The collection is always named "bodies", matching SceneCollection's default name rather than
    // any name passed in.
    w.Keyword("COLLECTION").String("bodies");
    w.Keyword("BODY_A").String(s.bodyA);
    w.Keyword("POINT_A");
    Vec(w, s.pointA);
    if (w.Version() > 1349)
        w.Keyword("HAS_TWO_BODIES").Bool(twoBodies);
    // Up to version 1349 BODY_B is always written, even when empty; above it, BODY_B is written
    // only for two bodies, which HAS_TWO_BODIES announces.
    if (twoBodies || w.Version() <= 1349)
        w.Keyword("BODY_B").String(s.bodyB);
    w.Keyword("POINT_B");
    Vec(w, s.pointB);
    // The spring strength goes out under the RESTITUTION keyword.
    w.Keyword("RESTITUTION").Float(s.strength);
    w.Keyword("REST_LENGTH").Float(s.restLength);
    w.Keyword("DAMPING").Float(s.damping);
    if (w.Version() > 139)
        w.Keyword("ON_COMPRESSION").Bool(false).Keyword("ON_EXTENSION").Bool(true);
    w.Keyword("END_ACTION");
}

void WriteSolverBegin(SceneWriter& w, const std::string& name)
{
    w.Keyword("BEGIN_ACTION").Keyword("FastConstraintSolver").String(name);
}

void WriteSolverEnd(SceneWriter& w)
{
    // The solver also refers to the collection by the fixed name "bodies".
    w.Keyword("RB_COLLECTION").String("bodies");
    if (w.Version() > 1339)
        w.Keyword("DEACTIVATION_THRESHOLD").Float(0.1f);
    w.Keyword("END_ACTION");
}

SceneGeometry BoxGeometry(const std::string& name, SceneVec lo, SceneVec hi)
{
    SceneGeometry g;
    g.name = name;
    // Bits 0, 1 and 2 of i pick hi or lo for x, y and z, so i = 5 (binary 101) gives (hi.x, lo.y,
    // hi.z).
    for (int i = 0; i < 8; ++i)
        g.vertices.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    // Two triangles a face, wound outwards.
    const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        // Each quad a, b, c, d splits into the triangles a, b, c and a, c, d.
        g.indices.insert(g.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    }
    return g;
}

SceneGeometry RockGeometry(const std::string& name, int rings, int segments, float radius)
{
    SceneGeometry g;
    g.name = name;
    const float pi = 3.14159265f;
    for (int r = 0; r < rings; ++r) {
        // The half-step offset keeps vertices off the poles: rings = 4 gives theta of pi/8, 3pi/8,
        // 5pi/8 and 7pi/8.
        float theta = pi * (static_cast<float>(r) + 0.5f) / static_cast<float>(rings);
        for (int s = 0; s < segments; ++s) {
            float phi = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
            // A little unevenness so that it is not a sphere.
            float k = radius * (1.0f + 0.1f * std::sin(3.0f * phi + static_cast<float>(r)));
            g.vertices.push_back({k * std::sin(theta) * std::cos(phi), k * std::sin(theta) * std::sin(phi),
                                  k * std::cos(theta)});
        }
    }
    // Taking s modulo segments wraps s + 1 == segments back to 0, so the last segment joins the
    // first.
    auto at = [segments](int r, int s) { return static_cast<int32_t>(r * segments + s % segments); };
    // The first and last rings are closed by fans; quads join the rings.
    for (int s = 1; s + 1 < segments; ++s) {
        g.indices.insert(g.indices.end(), {at(0, 0), at(0, s + 1), at(0, s)});
        g.indices.insert(g.indices.end(), {at(rings - 1, 0), at(rings - 1, s), at(rings - 1, s + 1)});
    }
    // Two triangles per quad between neighbouring rings. For example, rings = 4 and segments = 6
    // give 24 vertices and 8 + 36 = 44 triangles.
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s)
            g.indices.insert(g.indices.end(),
                             {at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r + 1, s)});
    return g;
}

SceneGeometry GridGeometry(const std::string& name, int cellsX, int cellsY, float cell)
{
    SceneGeometry g;
    g.name = name;
    // Builds (cellsX + 1) x (cellsY + 1) vertices, with a z ripple of at most 0.25 in size.
    for (int y = 0; y <= cellsY; ++y)
        for (int x = 0; x <= cellsX; ++x)
            g.vertices.push_back({x * cell, y * cell, 0.25f * std::sin(0.3f * x) * std::cos(0.2f * y)});
    // Row-major indexing: with cellsX = 2, vertex (1, 1) is 1 * 3 + 1 = 4.
    auto at = [cellsX](int x, int y) { return static_cast<int32_t>(y * (cellsX + 1) + x); };
    for (int y = 0; y < cellsY; ++y)
        for (int x = 0; x < cellsX; ++x)
            g.indices.insert(g.indices.end(),
                             {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y), at(x + 1, y + 1), at(x, y + 1)});
    return g;
}

std::vector<uint8_t> WriteScene(bool binary, int version, const std::vector<SceneGeometry>& geometries,
                                const SceneCollection& collection, const SceneSubspace& subspace)
{
    SceneWriter w(binary, version);
    WriteWorldBegin(w, "scene");
    for (const SceneGeometry& g : geometries)
        WriteGeometry(w, g);
    WriteSubspaceBegin(w, subspace);
    // The collection is written inside the subspace block.
    WriteCollection(w, collection);
    WriteSubspaceEnd(w);
    WriteWorldEnd(w);
    return w.Bytes();
}

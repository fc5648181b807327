/*
 * Writes constraint blocks into a SceneWriter and builds the joint fixture scenes around them.
 * WriteJoint opens a block with the joint's type keyword and name, hands the SceneJoint to the
 * writer for that type, and closes the block. Each type writer emits its fields in a fixed order
 * and reads w.Version() to choose world-space or per-body values and to add TWO_BODIED and the
 * breakable tail. JointScene and PlayerScene fill a SceneCollection and joints whose body names
 * match it, and WriteJointScene nests them as world, geometries, subspace, collection, then one
 * solver holding every joint.
 */
#include "SceneJoints.h"

#include <algorithm>

namespace {

// Vec, Rot and Num write a keyword followed by its value, the shape of every field in a constraint
// block.
void Vec(SceneWriter& w, const char* keyword, const SceneVec& v)
{
    w.Keyword(keyword).Vector(v.x, v.y, v.z);
}

void Rot(SceneWriter& w, const char* keyword, const SceneRotation& r)
{
    w.Keyword(keyword).Rotation(r.angle, r.axis.x, r.axis.y, r.axis.z);
}

void Num(SceneWriter& w, const char* keyword, float v)
{
    w.Keyword(keyword).Float(v);
}

// Below 1370 nothing is written. From 1370, IS_BREAKABLE always appears, and the two strengths
// follow only when breakable; STRENGTH and TAU close the tail with fixed values whatever the joint
// holds.
void BreakableTail(SceneWriter& w, const SceneJoint& j)
{
    if (w.Version() < 1370)
        return;
    w.Keyword("IS_BREAKABLE").Bool(j.breakable);
    if (j.breakable) {
        Num(w, "LINEAR_STRENGTH", j.linearStrength);
        Num(w, "ANGULAR_STRENGTH", j.angularStrength);
    }
    Num(w, "STRENGTH", 1.0f);
    Num(w, "TAU", 0.6f);
}

// The flag is written from 1330 on, or at any version when always is set, as Prismatic does.
void TwoBodied(SceneWriter& w, const SceneJoint& j, bool always = false)
{
    if (always || w.Version() > 1329)
        w.Keyword("TWO_BODIED").Bool(j.twoBodied);
}

// Decides whether the optional body is written: before 1330 there is no TWO_BODIED flag, so the
// optional body goes out even when twoBodied is false.
bool HasB(const SceneWriter& w, const SceneJoint& j)
{
    return j.twoBodied || w.Version() <= 1329;
}

void PointJoint(SceneWriter& w, const SceneJoint& j)
{
    if (w.Version() < 1320 && j.type != "StiffSpring")
        Num(w, "TAU", 0.6f);
    TwoBodied(w, j);
    w.Keyword("RIGID_BODY_A").String(j.bodyA);
    Vec(w, "LOCAL_POINT_A", j.pointA);
    if (HasB(w, j))
        w.Keyword("RIGID_BODY_B").String(j.bodyB);
    // LOCAL_POINT_B is written even when body B is left out; JointScene's single-bodied joint puts
    // the world pivot there.
    Vec(w, "LOCAL_POINT_B", j.pointB);
    if (j.type == "StiffSpring")
        Num(w, "SPRING_LENGTH", j.springLength);
    BreakableTail(w, j);
}

void LimitedPointJoint(SceneWriter& w, const SceneJoint& j)
{
    if (w.Version() < 1320)
        Num(w, "TAU", 0.6f);
    TwoBodied(w, j);
    w.Keyword("RIGID_BODY_A").String(j.bodyA);
    Vec(w, "LOCAL_POS_A", j.pointA);
    Rot(w, "LOCAL_ROT_A", j.rotA);
    if (HasB(w, j))
        w.Keyword("RIGID_BODY_B").String(j.bodyB);
    Vec(w, "LOCAL_POS_B", j.pointB);
    Rot(w, "LOCAL_ROT_B", j.rotB);
    // Limits go out as twist, parallel and perpendicular pairs, minimum before maximum, straight
    // from limits[0] to limits[5].
    const char* names[6] = {"TWIST_MIN",    "TWIST_MAX",         "PARALLEL_MIN",
                            "PARALLEL_MAX", "PERPENDICULAR_MIN", "PERPENDICULAR_MAX"};
    for (int i = 0; i < 6; ++i)
        Num(w, names[i], j.limits[i]);
    BreakableTail(w, j);
}

void Hinge(SceneWriter& w, const SceneJoint& j)
{
    TwoBodied(w, j);
    w.Keyword("RIGID_BODY_A").String(j.bodyA);
    if (HasB(w, j))
        w.Keyword("RIGID_BODY_B").String(j.bodyB);
    // Below 1370 the hinge is one world point and direction, with no breakable tail; from 1370 it
    // is the pivot, axis and a perpendicular in each body's frame, followed by the tail.
    if (w.Version() < 1370) {
        Vec(w, "WORLD_HINGE_POS", j.worldPoint);
        Vec(w, "WORLD_HINGE_DIR", j.worldDir);
    } else {
        Vec(w, "HINGE_POS_IN_A", j.pointA);
        Vec(w, "HINGE_POS_IN_B", j.pointB);
        Vec(w, "HINGE_DIR_IN_A", j.dirA);
        Vec(w, "HINGE_DIR_IN_B", j.dirB);
        Vec(w, "HINGE_DIR_PERP_IN_A", j.perpA);
        Vec(w, "HINGE_DIR_PERP_IN_B", j.perpB);
        BreakableTail(w, j);
    }
    // The limit flag is written at every version; the angles and friction follow only when it is
    // set.
    w.Keyword("IS_LIMITED").Bool(j.limited);
    if (j.limited) {
        Num(w, "LIMIT_MIN_ANGLE", j.minimum);
        Num(w, "LIMIT_MAX_ANGLE", j.maximum);
        Num(w, "LIMIT_FRICTION", j.friction);
    }
}

void Prismatic(SceneWriter& w, const SceneJoint& j)
{
    // Prismatic always carries TWO_BODIED, and its reference body depends on twoBodied alone, not
    // on HasB, so a single-bodied block keeps only the attached body at any version.
    TwoBodied(w, j, true);
    if (j.twoBodied)
        w.Keyword("RIGID_BODY_REFERENCE").String(j.bodyA);
    w.Keyword("RIGID_BODY_ATTACHED").String(j.bodyB);
    Rot(w, "B_TO_A_ROTATION", j.rotA);
    Vec(w, "B_TO_A_TRANSLATION", j.translation);
    Vec(w, "SLIDE_DIRECTION_RELATIVE_TO_A", j.slide);
    // Below 1370 the block ends after the slide direction, with no tail and no limits even when
    // limited is set.
    if (w.Version() >= 1370) {
        BreakableTail(w, j);
        w.Keyword("IS_LIMITED").Bool(j.limited);
        if (j.limited) {
            Num(w, "LIMIT_MIN", j.minimum);
            Num(w, "LIMIT_MAX", j.maximum);
            Num(w, "LIMIT_FRICTION", j.friction);
        }
    }
}

void Wheel(SceneWriter& w, const SceneJoint& j)
{
    TwoBodied(w, j);
    // Here the chassis is the optional body; the wheel body is always written.
    if (HasB(w, j))
        w.Keyword("RIGID_BODY_CHASSIS").String(j.bodyA);
    w.Keyword("RIGID_BODY_WHEEL").String(j.bodyB);
    if (w.Version() < 1370) {
        Vec(w, "WORLD_CONSTRAINT_POS", j.worldPoint);
        Vec(w, "WORLD_SPIN_AXIS", j.worldDir);
        Vec(w, "WORLD_SUSPENSION_AXIS", j.worldDir2);
    } else {
        Vec(w, "POINT_IN_CHASSIS", j.pointA);
        Vec(w, "POINT_IN_WHEEL", j.pointB);
        Vec(w, "HINGE_IN_CHASSIS", j.dirA);
        Vec(w, "HINGE_IN_WHEEL", j.dirB);
        Vec(w, "STEERING_IN_CHASSIS", j.perpA);
        Vec(w, "SUSPENSION_IN_CHASSIS", j.perpB);
        BreakableTail(w, j);
    }
    // The suspension range comes from the joint, while suspension friction and the spin values are
    // fixed.
    Num(w, "SUSPENSION_MIN", j.suspensionMin);
    Num(w, "SUSPENSION_MAX", j.suspensionMax);
    Num(w, "SUSPENSION_FRICTION", 0.5f);
    Num(w, "SPIN_VELOCITY", 3.0f);
    Num(w, "SPIN_GAIN", 0.2f);
    Num(w, "SPIN_FRICTION", 0.1f);
}

void Ragdoll(SceneWriter& w, const SceneJoint& j)
{
    TwoBodied(w, j);
    if (HasB(w, j))
        w.Keyword("RIGID_BODY_REFERENCE").String(j.bodyA);
    w.Keyword("RIGID_BODY_ATTACHED").String(j.bodyB);
    if (w.Version() < 1370) {
        Vec(w, "WORLD_PIVOT_POINT", j.worldPoint);
        Vec(w, "TWIST_AXIS", j.worldDir);
        Vec(w, "PLANE_AXIS", j.worldDir2);
    } else {
        // From 1370 each body's frame is four column vectors, written from refColumns and then
        // attColumns in order 0 to 3.
        const char* ref[4] = {"CS_TO_REF_TM_COL0", "CS_TO_REF_TM_COL1", "CS_TO_REF_TM_COL2", "CS_TO_REF_TM_COL3"};
        const char* att[4] = {"CS_TO_ATT_TM_COL0", "CS_TO_ATT_TM_COL1", "CS_TO_ATT_TM_COL2", "CS_TO_ATT_TM_COL3"};
        for (int i = 0; i < 4; ++i)
            Vec(w, ref[i], j.refColumns[i]);
        for (int i = 0; i < 4; ++i)
            Vec(w, att[i], j.attColumns[i]);
        BreakableTail(w, j);
    }
    // Ragdoll limits are written at every version, as twist, cone and plane pairs.
    const char* names[6] = {"TWIST_MIN", "TWIST_MAX", "CONE_MIN", "CONE_MAX", "PLANE_MIN", "PLANE_MAX"};
    for (int i = 0; i < 6; ++i)
        Num(w, names[i], j.limits[i]);
}

// A body at the given point with one convex GeometricPrimitive named "<name>_box"; JointScene
// passes mass 0 for the fixed box and 2 for the hanging one.
SceneBody BoxBody(const std::string& name, const std::string& geometry, SceneVec at, float mass)
{
    SceneBody b;
    b.name = name;
    b.translation = at;
    ScenePrimitive p;
    p.type = "GeometricPrimitive";
    p.name = name + "_box";
    p.geometry = geometry;
    p.convex = true;
    p.mass = mass;
    b.primitives.push_back(p);
    return b;
}

} // namespace

void WriteJoint(SceneWriter& w, const SceneJoint& j)
{
    w.Keyword("BEGIN_CONSTRAINT").Keyword(j.type).String(j.name);
    // Any other type word, such as "LimitedHinge" if passed through unmapped, gets a block holding
    // only its keyword and name.
    if (j.type == "PointToPoint" || j.type == "FatPointToPoint" || j.type == "StiffSpring")
        PointJoint(w, j);
    else if (j.type == "LimitedPointToPoint")
        LimitedPointJoint(w, j);
    else if (j.type == "Hinge")
        Hinge(w, j);
    else if (j.type == "Prismatic")
        Prismatic(w, j);
    else if (j.type == "Carwheel")
        Wheel(w, j);
    else if (j.type == "Ragdoll")
        Ragdoll(w, j);
    w.Keyword("END_CONSTRAINT");
}

std::vector<uint8_t> WriteJointScene(bool binary, int version, const std::vector<SceneGeometry>& geometries,
                                     const SceneCollection& collection, const std::vector<SceneJoint>& joints)
{
    // Each Begin is closed by its End in reverse order, and the joints name bodies of the
    // collection, so the collection goes in the same subspace ahead of the solver.
    SceneWriter w(binary, version);
    WriteWorldBegin(w, "joints");
    for (const SceneGeometry& g : geometries)
        WriteGeometry(w, g);
    WriteSubspaceBegin(w, SceneSubspace());
    WriteCollection(w, collection);
    WriteSolverBegin(w, "solver");
    for (const SceneJoint& j : joints)
        WriteJoint(w, j);
    WriteSolverEnd(w);
    WriteSubspaceEnd(w);
    WriteWorldEnd(w);
    return w.Bytes();
}

std::vector<uint8_t> JointScene(bool binary, int version)
{
    // Pairs 3 apart along x; "_b" fixed at z 2, "_a" hanging at z 1, the
    // joint at z 1.5 (A's +0.5, B's -0.5).
    const char* types[] = {"PointToPoint", "FatPointToPoint", "StiffSpring", "Hinge",  "LimitedHinge",
                           "Prismatic",    "Carwheel",        "Ragdoll",     "LimitedPointToPoint"};
    SceneCollection c;
    std::vector<SceneJoint> joints;
    // Each type gets its own x, 3 apart: the nine pairs sit at x 0 to 24 and the single box at 27.
    float x = 0.0f;
    for (const char* type : types) {
        const std::string name = type;
        c.bodies.push_back(BoxBody(name + "_b", "cube", {x, 0, 2}, 0.0f));
        c.bodies.push_back(BoxBody(name + "_a", "cube", {x, 0, 1}, 2.0f));
        c.bodies.back().linearVelocity = {1.0f, 0.5f, 0.0f};
        SceneJoint j;
        // LimitedHinge is written as a Hinge with limited set, but it keeps its own name, so its
        // bodies and block name stay apart from the plain hinge's.
        j.type = name == "LimitedHinge" ? "Hinge" : name;
        j.name = name;
        j.bodyA = name + "_a";
        j.bodyB = name + "_b";
        // A's pivot 0.5 above its centre at z 1 and B's pivot 0.5 below its centre at z 2 meet at
        // the world point, z 1.5.
        j.pointA = {0, 0, 0.5f};
        j.pointB = {0, 0, -0.5f};
        j.worldPoint = {x, 0, 1.5f};
        if (j.type == "StiffSpring") {
            // The spring's B end moves up to z 1.7, which leaves 0.2 to A's end at z 1.5, the same
            // as springLength.
            j.pointB = {0, 0, -0.3f};
            j.springLength = 0.2f;
        } else if (j.type == "Hinge") {
            j.dirA = j.dirB = {1, 0, 0};
            j.perpA = j.perpB = {0, 1, 0};
            j.worldDir = {1, 0, 0};
            j.limited = name == "LimitedHinge";
            j.minimum = -0.5f;
            j.maximum = 0.5f;
            j.friction = 0.3f;
        } else if (j.type == "Prismatic") {
            // Reference above, attached below, sliding along z.
            j.bodyA = name + "_b";
            j.bodyB = name + "_a";
            j.translation = {0, 0, -1};
            j.slide = {0, 0, 1};
            j.limited = true;
            j.minimum = -0.2f;
            j.maximum = 0.2f;
        } else if (j.type == "Carwheel") {
            // The fixed box is the chassis and the hanging box is the wheel: the chassis point 1
            // below z 2 is the wheel centre at z 1.
            j.bodyA = name + "_b";
            j.bodyB = name + "_a";
            j.pointA = {0, 0, -1};
            j.pointB = {0, 0, 0};
            j.dirA = j.dirB = {1, 0, 0};
            j.perpA = j.perpB = {0, 0, 1};
            j.worldPoint = {x, 0, 1};
            j.worldDir = {1, 0, 0};
            j.worldDir2 = {0, 0, 1};
        } else if (j.type == "Ragdoll") {
            j.bodyA = name + "_b";
            j.bodyB = name + "_a";
            // Both frames share the same axes, with the first column pointing down to match
            // worldDir for older versions; the fourth columns place the pivot at z 1.5 from either
            // body.
            j.refColumns[0] = j.attColumns[0] = {0, 0, -1};
            j.refColumns[1] = j.attColumns[1] = {0, 1, 0};
            j.refColumns[2] = j.attColumns[2] = {1, 0, 0};
            j.refColumns[3] = {0, 0, -0.5f};
            j.attColumns[3] = {0, 0, 0.5f};
            j.worldDir = {0, 0, -1};
            j.worldDir2 = {1, 0, 0};
            const float limits[6] = {-0.3f, 0.3f, -0.5f, 0.5f, -0.4f, 0.4f};
            std::copy(limits, limits + 6, j.limits);
        } else if (j.type == "LimitedPointToPoint") {
            const float limits[6] = {-0.3f, 0.3f, -0.5f, 0.5f, -0.5f, 0.5f};
            std::copy(limits, limits + 6, j.limits);
        }
        joints.push_back(j);
        x += 3.0f;
    }
    // A point joint holding one box to the world (TWO_BODIED came with 1330).
    c.bodies.push_back(BoxBody("alone_a", "cube", {x, 0, 1}, 2.0f));
    // Before 1330 no TWO_BODIED flag exists, so the single-bodied joint is left out and alone_a
    // stays in the collection without a joint.
    if (version <= 1329)
        return WriteJointScene(binary, version, {BoxGeometry("cube", {-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f})},
                               c, joints);
    SceneJoint alone;
    alone.name = "alone";
    alone.twoBodied = false;
    alone.bodyA = "alone_a";
    alone.pointA = {0, 0, 0.5f};
    // With no body B, pointB holds the world pivot, 0.5 above the box at z 1.
    alone.pointB = {x, 0, 1.5f};
    joints.push_back(alone);
    return WriteJointScene(binary, version, {BoxGeometry("cube", {-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f})}, c,
                           joints);
}

std::vector<uint8_t> PlayerScene(bool binary)
{
    // Z up; the pelvis at 1.0, the legs below it, spine and head above.
    SceneCollection c;
    c.name = "player";
    c.bodies.push_back(BoxBody("pelvis", "pelvis_box", {0, 0, 1.0f}, 10.0f));
    c.bodies.push_back(BoxBody("spine", "spine_box", {0, 0, 1.45f}, 12.0f));
    c.bodies.push_back(BoxBody("head", "head_box", {0, 0, 1.85f}, 4.0f));
    c.bodies.push_back(BoxBody("leg_l", "leg_box", {0.12f, 0, 0.5f}, 8.0f));
    c.bodies.push_back(BoxBody("leg_r", "leg_box", {-0.12f, 0, 0.5f}, 8.0f));
    std::vector<SceneGeometry> g = {
        BoxGeometry("pelvis_box", {-0.18f, -0.1f, -0.1f}, {0.18f, 0.1f, 0.1f}),
        BoxGeometry("spine_box", {-0.16f, -0.1f, -0.2f}, {0.16f, 0.1f, 0.2f}),
        BoxGeometry("head_box", {-0.1f, -0.1f, -0.12f}, {0.1f, 0.1f, 0.12f}),
        BoxGeometry("leg_box", {-0.07f, -0.07f, -0.35f}, {0.07f, 0.07f, 0.35f}),
    };
    std::vector<SceneJoint> joints;
    SceneJoint back;
    back.type = "Ragdoll";
    back.name = "back";
    back.bodyA = "pelvis";
    back.bodyB = "spine";
    back.refColumns[0] = back.attColumns[0] = {0, 0, 1};
    back.refColumns[1] = back.attColumns[1] = {0, 1, 0};
    back.refColumns[2] = back.attColumns[2] = {1, 0, 0};
    back.refColumns[3] = {0, 0, 0.1f};
    back.attColumns[3] = {0, 0, -0.25f};
    const float backLimits[6] = {-0.4f, 0.4f, -0.6f, 0.6f, -0.3f, 0.3f};
    std::copy(backLimits, backLimits + 6, back.limits);
    joints.push_back(back);
    SceneJoint neck;
    neck.type = "LimitedPointToPoint";
    neck.name = "neck";
    neck.bodyA = "spine";
    neck.bodyB = "head";
    // The spine centre 1.45 + 0.2 and the head centre 1.85 - 0.2 meet at z 1.65.
    neck.pointA = {0, 0, 0.2f};
    neck.pointB = {0, 0, -0.2f};
    const float neckLimits[6] = {-0.6f, 0.6f, -0.4f, 0.4f, -0.4f, 0.4f};
    std::copy(neckLimits, neckLimits + 6, neck.limits);
    joints.push_back(neck);
    for (int side = 0; side < 2; ++side) {
        SceneJoint hip;
        hip.type = "Hinge";
        hip.name = side == 0 ? "hip_l" : "hip_r";
        hip.bodyA = "pelvis";
        hip.bodyB = side == 0 ? "leg_l" : "leg_r";
        const float x = side == 0 ? 0.12f : -0.12f;
        // On the left, the pelvis point (0.12, 0, 1.0 - 0.1) and the leg top, its centre at z 0.5
        // plus 0.4, meet at the same world point.
        hip.pointA = {x, 0, -0.1f};
        hip.pointB = {0, 0, 0.4f};
        hip.dirA = hip.dirB = {1, 0, 0};
        hip.perpA = hip.perpB = {0, 0, -1};
        hip.limited = true;
        hip.minimum = -1.2f;
        hip.maximum = 0.3f;
        joints.push_back(hip);
    }
    // Always version 1370, so every joint goes out with local frames and the breakable tail.
    return WriteJointScene(binary, 1370, g, c, joints);
}

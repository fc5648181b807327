/*
 * Turns a skinned mesh into a ragdoll. RagdollPartsFromMesh gives each bone that has enough
 * skinned vertices a box body, parents it to its nearest ancestor that has one, and pulls the
 * boxes apart along y. RagdollSceneBytes writes those parts as box geometries, bodies and joints,
 * and RagdollIniText writes each part's physical settings. Part indices are positions in the parts
 * vector, and a part's parent index is always lower than its own.
 */
#include "RagdollFromModel.h"

#include "SceneJoints.h"
#include "models/AnimatedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Keeps a joined child's box this far from its parent's.
constexpr float kGap = 0.1f;
// Mass per cubic model unit: the demo player (about 115 cubic units) weighs
// some 70 kg.
constexpr float kDensity = 0.6f;

SceneVec Sub(SceneVec a, SceneVec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Skinned vertices weighing at least half on the bone, in the bone's frame.
bool BoneBox(AnimatedMesh& mesh, int bone, SceneVec at, SceneVec& min, SceneVec& max)
{
    bool any = false;
    for (int s = 0; s < mesh.SubMeshCount(); s++) {
        const SkinnedSubMesh& sub = mesh.GetSubMesh(s);
        // The shorter of the two arrays bounds the loop, so a vertex without an influence list is
        // skipped.
        const int n = std::min(sub.vertices.Count(), sub.influences.Count());
        for (int v = 0; v < n; v++) {
            bool counts = false;
            for (int k = 0; k < sub.influences[v].Count(); k++)
                counts = counts || (sub.influences[v][k].bone == bone && sub.influences[v][k].weight >= 0.5f);
            if (!counts)
                continue;
            const SceneVec p = Sub({sub.vertices[v].x, sub.vertices[v].y, sub.vertices[v].z}, at);
            if (!any) {
                min = max = p;
                any = true;
            }
            min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
            max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
        }
    }
    // Returns false when no vertex qualifies; min and max are then left as they came in.
    return any;
}

float Round1(float v)
{
    return std::round(v * 10.0f) / 10.0f;
}

bool HasChildren(const std::vector<RagdollPart>& parts, int index)
{
    for (const RagdollPart& p : parts)
        if (p.parent == index)
            return true;
    return false;
}

} // namespace

std::vector<RagdollPart> RagdollPartsFromMesh(AnimatedMesh& mesh)
{
    Skeleton& skeleton = mesh.skeleton;
    // Parents and absolute transforms must be built first, since the loop reads each bone's parent
    // and absolute transform.
    skeleton.BuildParents();
    skeleton.ComputeAbsolute(1.0f);
    std::vector<RagdollPart> parts;
    std::vector<int> partOfBone(skeleton.BoneCount(), -1);
    for (int b = 0; b < skeleton.BoneCount(); b++) {
        const Vector3 at = skeleton.bones[b].absolute.GetTranslation();
        RagdollPart part;
        part.bone = skeleton.bones[b].name.c_str();
        part.position = {at.x, at.y, at.z};
        // A bone without a box gets no part, and its children then join its nearest ancestor that
        // has one.
        if (!BoneBox(mesh, b, part.position, part.min, part.max))
            continue;
        for (int a = skeleton.bones[b].parent; a >= 0 && part.parent < 0; a = skeleton.bones[a].parent)
            part.parent = partOfBone[a];
        if (part.parent >= 0) {
            const RagdollPart& up = parts[part.parent];
            const float parentBottom = up.position.y + up.min.y, parentTop = up.position.y + up.max.y;
            // The side facing the parent is trimmed so that kGap separates the boxes. For example,
            // a parent top at 10 and a child at 11 with min.y -2 give max(-2, 10 + 0.1 - 11) =
            // -0.9. A child level with its parent counts as below.
            if (part.position.y > up.position.y)
                part.min.y = std::max(part.min.y, parentTop + kGap - part.position.y);
            else
                part.max.y = std::min(part.max.y, parentBottom - kGap - part.position.y);
        }
        const float volume = (part.max.x - part.min.x) * (part.max.y - part.min.y) * (part.max.z - part.min.z);
        // The mass is volume times density, at least 1: a 4 × 2 × 2.4 box gives 11.52, stored as
        // 11.5.
        part.mass = Round1(std::max(1.0f, volume * kDensity));
        partOfBone[b] = static_cast<int>(parts.size());
        parts.push_back(part);
    }
    return parts;
}

std::vector<uint8_t> RagdollSceneBytes(const std::vector<RagdollPart>& parts)
{
    SceneCollection c;
    c.name = "ragdoll";
    std::vector<SceneGeometry> geometries;
    std::vector<SceneJoint> joints;
    for (size_t i = 0; i < parts.size(); i++) {
        const RagdollPart& part = parts[i];
        geometries.push_back(BoxGeometry(part.bone + "_box", part.min, part.max));
        SceneBody body;
        body.name = part.bone;
        body.translation = part.position;
        ScenePrimitive box;
        box.type = "GeometricPrimitive";
        box.name = part.bone + "_box";
        box.geometry = part.bone + "_box";
        box.convex = true;
        box.mass = part.mass;
        body.primitives.push_back(box);
        c.bodies.push_back(body);
        if (part.parent < 0)
            continue;

        // The pivot: on the child's axis, half-way across the gap between the boxes.
        const RagdollPart& up = parts[part.parent];
        const bool above = part.position.y > up.position.y;
        // The pivot sits at the midpoint of the two facing faces: a parent top at 10 and a child
        // bottom at 10.1 put it at 10.05.
        const float y = above ? (up.position.y + up.max.y + part.position.y + part.min.y) / 2.0f
                              : (up.position.y + up.min.y + part.position.y + part.max.y) / 2.0f;
        const SceneVec pivot{part.position.x, y, part.position.z};
        SceneJoint j;
        j.name = up.bone + "_" + part.bone;
        j.bodyA = up.bone;
        j.bodyB = part.bone;
        // Each body's attachment point is the pivot taken relative to that body's own position.
        j.pointA = Sub(pivot, up.position);
        j.pointB = Sub(pivot, part.position);
        // Parts with children get a Ragdoll joint. Childless parts above their parent get a
        // limited point-to-point joint, and those below get a hinge about x.
        if (HasChildren(parts, static_cast<int>(i))) {
            // Twist about the bone (y), cone and plane about z and x.
            j.type = "Ragdoll";
            j.refColumns[0] = j.attColumns[0] = {0, 1, 0};
            j.refColumns[1] = j.attColumns[1] = {0, 0, 1};
            j.refColumns[2] = j.attColumns[2] = {1, 0, 0};
            j.refColumns[3] = j.pointA;
            j.attColumns[3] = j.pointB;
            const float limits[6] = {-0.4f, 0.4f, -0.6f, 0.6f, -0.3f, 0.3f};
            std::copy(limits, limits + 6, j.limits);
        } else if (above) {
            j.type = "LimitedPointToPoint";
            const float limits[6] = {-0.6f, 0.6f, -0.4f, 0.4f, -0.4f, 0.4f};
            std::copy(limits, limits + 6, j.limits);
        } else {
            // A leg swings forward far and back a little.
            j.type = "Hinge";
            j.dirA = j.dirB = {1, 0, 0};
            j.perpA = j.perpB = {0, -1, 0};
            j.limited = true;
            j.minimum = -1.2f;
            j.maximum = 0.3f;
        }
        joints.push_back(j);
    }
    return WriteJointScene(false, 1370, geometries, c, joints);
}

std::string RagdollIniText(const std::vector<RagdollPart>& parts)
{
    std::string text;
    char line[128];
    for (const RagdollPart& part : parts) {
        // Mass prints with one decimal, matching Round1; the other settings are the same for every
        // part.
        std::snprintf(line, sizeof(line), "[%s]\nMass = %.1f\nLinearDamping = 0.1\nAngularDamping = 0.3\n",
                      part.bone.c_str(), static_cast<double>(part.mass));
        text += line;
        text += "Friction = 1.5\nRestitution = 0.1\n\n";
    }
    return text;
}

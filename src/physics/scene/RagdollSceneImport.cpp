/*
 * Imports a physics scene file into a temporary kit world and copies its bodies, constraints and
 * actions into a ragdoll template. Read opens the file, runs the importer, and refuses the scene
 * if it is empty or the reader complained, reporting that once per path. ReadBodies then fills the
 * template's bodies and a matching list of kit bodies. ReadConstraints and ReadActions use that
 * list to turn kit body pointers into template body indices, so bodies must be read first. A body
 * that names no bone fails the whole read, while constraints and actions of unknown types are
 * skipped.
 */
#include "physics/scene/RagdollSceneImport.h"

#include "core/AdminMessages.h"
#include "core/LogFile.h"
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "physics/ragdolls/HavokRagdoll.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitInputStream.h"
#include "physics/kit/KitJoints.h"
#include "physics/kit/KitWorld.h"
#include "physics/ragdolls/RagdollTemplate.h"
#include "physics/import/HkeAction.h"
#include "physics/import/HkeConstraint.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeGeometry.h"
#include "physics/import/HkePrimitive.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeTokenizer.h"
#include "physics/import/HkeWorld.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The level world's settings: a 3000-unit box, tolerance 0.1.
KitWorldInfo ImportWorldInfo()
{
    KitWorldInfo info;
    info.broadphaseHalfExtent = 1500.0f;
    info.collisionTolerance = 0.1f;
    return info;
}

// A linear search. Because ReadBodies pushes to both lists together, a position in this list is
// also a template body index. A null body, or one not in the list, gives -1.
int IndexOf(const std::vector<const KitBody*>& bodies, const KitBody* body)
{
    if (!body)
        return -1;
    for (size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i] == body)
            return static_cast<int>(i);
    return -1;
}

// The first primitive's vertices in the kit body's frame.
void ReadVertices(const HkeRigidBody& body, Array<Vector3>& out)
{
    const HkePrimitive* primitive = body.GetPrimitiveCount() > 0 ? body.GetPrimitive(0) : nullptr;
    const HkeMesh* mesh = primitive ? primitive->GetGeometry() : nullptr;
    if (!mesh)
        return; // a sphere primitive: the template is refused for it
    // Only the first primitive is read. Each vertex goes through the primitive's own transform
    // first and then the body's frame.
    for (const Vector3& v : mesh->vertices)
        out.Push(body.GetFrame().Apply(primitive->GetTransform().Apply(v)));
}

// The bodies; false when one names no bone of the model.
bool ReadBodies(const HkeWorld& scene, Model* model, RagdollTemplate& out,
                std::vector<const KitBody*>& kitBodies)
{
    // The loop keeps going after a bad name, so every missing bone is logged in one read rather
    // than only the first.
    bool failed = false;
    const char* meshName = model && model->mesh ? model->mesh->meshName.c_str() : "";
    for (int i = 0; i < scene.GetRigidBodyCount(); ++i) {
        const HkeRigidBody* source = scene.GetRigidBody(i);
        const KitBody* kit = source->GetKitBody();
        // A scene body that has no kit body gets no index, so any constraint or action on it
        // resolves to -1.
        if (!kit)
            continue;
        const String name(source->GetName());
        // Without a model or mesh every lookup gives -1, so any scene that has a body fails.
        const int bone = model && model->mesh ? model->mesh->skeleton.FindBone(name) : -1;
        if (bone < 0) {
            gLog.Printf("CreateRagdollTemplate: %s joint found in %s.hke but not in %s%s\n", name.c_str(), meshName,
                        meshName, ".dhmdl");
            failed = true;
            continue;
        }
        RagdollTemplateBody body;
        body.name = name;
        // The substring may appear anywhere in the name; for example, "arm_fixed" is flagged.
        if (kit->IsFixed() || strstr(name.c_str(), "fixed"))
            body.flags |= RAGDOLL_TEMPLATE_FIXED;
        if (strstr(name.c_str(), "getmass"))
            body.flags |= RAGDOLL_TEMPLATE_GET_MASS;
        ReadVertices(*source, body.vertices);
        // The mass comes from the scene's body info, not from the kit body.
        body.mass = source->GetBodyInfo().mass;
        body.position = kit->GetPosition();
        // The matrix is the kit body's rotation with its position written into the translation.
        body.matrix = Matrix4(kit->GetRotation());
        body.matrix.SetTranslation(body.position);
        out.bodies.Push(body);
        // This list is pushed alongside out.bodies, so the two lists grow together.
        kitBodies.push_back(kit);
    }
    return !failed;
}

// The 30 values of a limited point-to-point from its construction commands.
RagdollLimitedPointToPoint* ReadLimited(const KitJointRecord& record)
{
    // The template's destructor deletes this through the constraint's limited field.
    auto* l = new RagdollLimitedPointToPoint();
    // Only the first three angular limits are kept, in order, as the pairs for axes 0, 1 and 2.
    // Later ones are dropped. From each limit, v[1] and v[2] are stored and v[0] is not read.
    int limit = 0;
    for (const KitJointCommand& c : record.commands) {
        const float* v = c.values;
        switch (c.kind) {
        case KIT_COMMAND_PIVOT_A:
            l->pivotA = Vector3(v[0], v[1], v[2]);
            break;
        case KIT_COMMAND_PIVOT_B:
            l->pivotB = Vector3(v[0], v[1], v[2]);
            break;
        case KIT_COMMAND_BASIS_A:
        case KIT_COMMAND_BASIS_B:
            // The nine basis values become three columns of three: column k is v[3k], v[3k+1],
            // v[3k+2].
            for (int k = 0; k < 3; ++k)
                (c.kind == KIT_COMMAND_BASIS_A ? l->rotationA : l->rotationB)[k] =
                    Vector3(v[3 * k], v[3 * k + 1], v[3 * k + 2]);
            break;
        case KIT_COMMAND_ANGULAR_LIMIT:
            if (limit < 3) {
                l->limits[limit][0] = v[1];
                l->limits[limit][1] = v[2];
                ++limit;
            }
            break;
        // Carries nothing the template stores.
        case KIT_COMMAND_LOCK_LINEAR:
            break;
        }
    }
    return l;
}

void ReadConstraints(const HkeWorld& scene, RagdollTemplate& out, const std::vector<const KitBody*>& kitBodies)
{
    for (int i = 0; i < scene.GetConstraintCount(); ++i) {
        const HkeConstraint* source = scene.GetConstraint(i);
        const KitConstraint* kit = source->GetKitConstraint();
        const KitJointRecord* record = kit ? kit->GetRecord() : nullptr;
        // A constraint with no kit constraint or no joint record is skipped entirely.
        if (!record)
            continue;
        RagdollTemplateConstraint c;
        c.bodyA = IndexOf(kitBodies, kit->GetBodyA());
        c.bodyB = IndexOf(kitBodies, kit->GetBodyB());
        c.breakable = source->IsBreakable() ? 1 : 0;
        const char* type = source->GetTypeName();
        // A hinge's kind follows the record's joint kind, and a point-to-point's kind follows the
        // source's limited flag. An unknown type name skips the constraint.
        if (strcmp(type, "Ragdoll") == 0)
            c.kind = RAGDOLL_CONSTRAINT_RAGDOLL;
        else if (strcmp(type, "Hinge") == 0)
            c.kind = record->kind == KIT_JOINT_LIMITED_HINGE ? RAGDOLL_CONSTRAINT_LIMITED_HINGE
                                                              : RAGDOLL_CONSTRAINT_HINGE;
        else if (strcmp(type, "PointToPoint") == 0)
            c.kind = source->IsLimited() ? RAGDOLL_CONSTRAINT_LIMITED_POINT_TO_POINT
                                         : RAGDOLL_CONSTRAINT_POINT_TO_POINT;
        else if (strcmp(type, "StiffSpring") == 0)
            c.kind = RAGDOLL_CONSTRAINT_STIFF_SPRING;
        else if (strcmp(type, "Prismatic") == 0)
            c.kind = RAGDOLL_CONSTRAINT_PRISMATIC;
        else if (strcmp(type, "Wheel") == 0)
            c.kind = RAGDOLL_CONSTRAINT_WHEEL;
        else
            continue;
        // A limited point-to-point stores only its 30 floats. Every other kind stores a deep copy
        // of the record. Either way the template owns the result.
        if (c.kind == RAGDOLL_CONSTRAINT_LIMITED_POINT_TO_POINT)
            c.limited = ReadLimited(*record);
        else
            c.data = new KitJointRecord(*record);
        // The wrapper keeps the square of the file's strength.
        if (c.breakable)
            c.threshold = std::sqrt(std::fabs(source->GetBreakableConstraint()->GetBreakingThreshold()));
        out.constraints.Push(c);
    }
}

void ReadActions(const HkeWorld& scene, RagdollTemplate& out, const std::vector<const KitBody*>& kitBodies)
{
    for (int i = 0; i < scene.GetActionCount(); ++i) {
        const HkeAction* source = scene.GetAction(i);
        const char* type = source->GetTypeName();
        const HkeActionRecord& r = source->GetRecord();
        RagdollTemplateAction a;
        // Only dashpots, angular dashpots and springs become template actions.
        if (strcmp(type, "Dashpot") == 0)
            a.kind = RAGDOLL_ACTION_DASHPOT;
        else if (strcmp(type, "AngularDashpot") == 0)
            a.kind = RAGDOLL_ACTION_ANGULAR_DASHPOT;
        else if (strcmp(type, "Spring") == 0)
            a.kind = RAGDOLL_ACTION_SPRING;
        else
            continue; // the solver, drag and the rest
        a.bodyA = IndexOf(kitBodies, r.bodyA);
        // With no second body, the action gets index -1 and its pivotB is zeroed at the next step.
        a.bodyB = r.bodyB ? IndexOf(kitBodies, r.bodyB) : -1;
        a.name = String(source->GetName());
        a.strength = r.strength;
        a.damping = r.damping;
        // An angular dashpot keeps both pivots at their zero defaults.
        if (a.kind != RAGDOLL_ACTION_ANGULAR_DASHPOT) {
            a.pivotA = r.pivotA;
            a.pivotB = r.bodyB ? r.pivotB : Vector3(0.0f, 0.0f, 0.0f);
        }
        // Rotation, rest length and both trigger flags are copied for every kind.
        a.rotation = r.rotation;
        a.restLength = r.restLength;
        a.onCompression = r.onCompression ? 1 : 0;
        a.onExtension = r.onExtension ? 1 : 0;
        out.actions.Push(a);
    }
}

} // namespace

RagdollSceneImport* RagdollSceneImport::Get()
{
    // A single function-local instance, built on the first call and handed to every caller.
    static RagdollSceneImport reader;
    return &reader;
}

namespace {

// Why a scene that opened cannot give a ragdoll, or empty when it can: an
// empty file, or one the reader complained about (a cut one among them),
// would give a ragdoll missing bodies or joints, or one lying at the origin.
// A whole scene that holds no bodies is no damage: its ragdoll has none.
std::string FindSceneDamage(const KitInputStream& stream, size_t size, const std::vector<std::string>& readerLines)
{
    if (size == 0)
        return "the file is empty";
    // A whole scene is also read a little past its end, so running out of
    // bytes alone says nothing; with the reader's complaint it says why.
    if (!readerLines.empty())
        return (stream.IsOk() ? "" : "the file ends before the scene does: ") + readerLines.front();
    return "";
}

// Once per scene file for the life of the process: every new player model
// reads its template again.
void ReportDamagedScene(const char* path, const std::string& why)
{
    static std::set<std::string> reported;
    // The insert fails for a path already in the set, so a repeat read of the same path prints
    // nothing.
    if (reported.insert(path).second)
        PrintAdminMessage(stderr, "Ragdoll scene damaged: %s: %s; no ragdoll is made from it\n", path, why.c_str());
}

} // namespace

bool RagdollSceneImport::Read(Model* model, const char* path, RagdollTemplate& out)
{
    std::unique_ptr<KitInputStream> stream = KitInputStream::Open(path);
    // A file that does not open fails silently, with no damage report.
    if (!stream || !stream->IsOk())
        return false;
    // The size is taken before the import, which consumes the stream.
    const size_t size = stream->Remaining();
    KitWorld importWorld(ImportWorldInfo());
    HkeWorld scene(&importWorld);
    HkeLineCapture readerLines;
    {
        // The error context and tokenizer live only for the import, before the stream's state is
        // checked.
        HkeErrorContext context;
        HkeTokenizer tokenizer(*stream);
        scene.Import(tokenizer, context);
    }
    const std::string damage = FindSceneDamage(*stream, size, readerLines.GetLines());
    if (!damage.empty()) {
        ReportDamagedScene(path, damage);
        return false;
    }
    // This is only a warning: with no bodies, ReadBodies succeeds and the template is used empty.
    if (scene.GetRigidBodyCount() == 0)
        gLog.Printf("Warning: ragdoll '%s' invalid or has no rigid bodies\n", path);
    std::vector<const KitBody*> kitBodies;
    // Constraints and actions are read only once every body has matched a bone.
    if (!ReadBodies(scene, model, out, kitBodies))
        return false;
    ReadConstraints(scene, out, kitBodies);
    ReadActions(scene, out, kitBodies);
    return true;
}

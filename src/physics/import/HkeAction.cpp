/*
 * Reads the action blocks of a scene file's subspace and turns each into a kit action. Create
 * picks the reader for a type keyword. Import then runs BeginImport (name and context level),
 * reads the type's fields in file order, and ends with EndImport (END_ACTION, context closed). A
 * body name that does not resolve ends the read inside LookUpBody, which skips to END_ACTION and
 * closes the context itself, so the caller must return without EndImport. The kit action is built
 * only when no non-finite value was read in between, while the record keeps the inputs either way;
 * the solver action instead reads a run of constraints and keeps those that built a kit
 * constraint.
 */
#include "physics/import/HkeAction.h"

#include "physics/kit/KitAction.h"
#include "physics/kit/KitWorld.h"
#include "physics/import/HkeConstraint.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeFieldReaders.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeSubspace.h"
#include "physics/import/HkeTokenizer.h"
#include "physics/import/HkeWorld.h"

#include <cmath>
#include <cstdio>

namespace {

// Older action types the kit has no counterpart for: each is reported
// before the subspace reader skips it.
struct UnsupportedAction {
    const char* type;
    const char* message;
};
const UnsupportedAction kUnsupported[] = {
    {"SuspensionDashpot", "ACTION: Suspension Dashpot not supported in Havok 2 and ignored on import."},
    {"SpinDashpot", "ACTION: Spin Dashpot not supported in Havok 2 and ignored on import."},
    {"Drag", "ACTION: Drag action not supported in Havok 2 and ignored on import."},
    {"Deactivator", "ACTION: Old deactivator not supported in Havok 2 and ignored on import."},
    {"KeyFrame", "ACTION: Keyframes for unyielding bodies not imported."},
};

} // namespace

HkeAction::~HkeAction()
{
    // KitAction's destructor takes it out of its world.
    kitAction.reset();
}

std::unique_ptr<HkeAction> HkeAction::Create(const HkeToken& type, HkeSubspace* parent, HkeErrorContext& context)
{
    std::unique_ptr<HkeAction> action;
    // Type keywords are matched in order; a match builds an empty action bound to the parent
    // subspace, whose fields a later Import fills in.
    if (type.Is("Spring"))
        action = std::make_unique<HkeSpring>(parent);
    else if (type.Is("Dashpot"))
        action = std::make_unique<HkeDashpot>(parent);
    else if (type.Is("AngularDashpot"))
        action = std::make_unique<HkeAngularDashpot>(parent);
    else if (type.Is("Motor"))
        action = std::make_unique<HkeMotor>(parent);
    else if (type.Is("FastConstraintSolver"))
        action = std::make_unique<HkeFastConstraintSolver>(parent);
    if (action)
        return action;
    // A keyword in neither list gives null with no report; one in the table is reported with its
    // message and still gives null.
    for (const UnsupportedAction& u : kUnsupported)
        if (type.Is(u.type))
            context.Report(u.message);
    return nullptr;
}

int HkeAction::BeginImport(HkeTokenizer& tokenizer, HkeErrorContext& context, const char* kind)
{
    // The name is handed on at once, since later reads such as ReadDashpotHead and LookUpBody
    // reuse nameBuffer as scratch.
    tokenizer.ReadString(nameBuffer);
    SetName(nameBuffer);
    context.Push(kind, GetName());
    // The count returned is the baseline each Import compares with after its reads: if it has
    // grown, some field was non-finite and no kit action is built.
    return tokenizer.GetNonFiniteCount();
}

void HkeAction::EndImport(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    // Reached only on the success path; a failed body lookup has already skipped to END_ACTION and
    // popped the context, so calling this as well would pop a second level.
    tokenizer.Expect("END_ACTION");
    context.Pop();
}

bool HkeAction::ReadDashpotHead(HkeTokenizer& tokenizer)
{
    tokenizer.Expect("COLLECTION");
    // The COLLECTION name is read only to move the tokenizer past it.
    tokenizer.ReadString(nameBuffer);
    record.strength = HkeReadFloat(tokenizer, "STRENGTH");
    record.damping = HkeReadFloat(tokenizer, "DAMPING");
    return HkeReadBool(tokenizer, "TWO_BODIES");
}

HkeRigidBody* HkeAction::LookUpBody(HkeTokenizer& tokenizer, HkeErrorContext& context, const char* format,
                                    bool reportFirst)
{
    tokenizer.ReadString(nameBuffer);
    // A body that exists but has no kit body counts as unknown, since the kit action needs kit
    // bodies to attach to.
    HkeRigidBody* body = parent->FindRigidBody(nameBuffer.c_str());
    if (body && body->GetKitBody())
        return body;
    char message[320];
    // The format is filled with the action's name, not the missing body's, and the same text is
    // what SkipTo is given.
    std::snprintf(message, sizeof(message), format, GetName());
    if (reportFirst)
        context.Report(message);
    tokenizer.SkipTo(message, "END_ACTION", context, true);
    context.Pop();
    return nullptr;
}

void HkeSpring::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    int nonFiniteBefore = BeginImport(tokenizer, context, "SPRING");
    tokenizer.Expect("COLLECTION");
    tokenizer.ReadString(nameBuffer);
    const char* unknown = "Unknown Rigidbody in Spring: %s";
    tokenizer.Expect("BODY_A");
    // On failure LookUpBody has already closed the context, so the method just returns.
    if (!(bodyA = LookUpBody(tokenizer, context, unknown, false)))
        return;
    Vector3 pointA = HkeReadVector(tokenizer, "POINT_A");
    bool twoBodies = true;
    // Files up to version 1349 have no HAS_TWO_BODIES field and always name BODY_B; later ones may
    // make the spring single-bodied.
    if (tokenizer.GetVersion() > 1349)
        twoBodies = HkeReadBool(tokenizer, "HAS_TWO_BODIES");
    if (twoBodies) {
        tokenizer.Expect("BODY_B");
        if (!(bodyB = LookUpBody(tokenizer, context, unknown, false)))
            return;
    }
    // POINT_B is read either way: local to body B when there is one, otherwise the spring's anchor
    // in the world, kept unchanged in pivotB.
    Vector3 pointB = HkeReadVector(tokenizer, "POINT_B");
    // The file's RESTITUTION is what the kit spring takes as its strength.
    record.strength = HkeReadFloat(tokenizer, "RESTITUTION");
    record.restLength = HkeReadFloat(tokenizer, "REST_LENGTH");
    record.damping = HkeReadFloat(tokenizer, "DAMPING");
    if (tokenizer.GetVersion() > 139) {
        // Read and not used: the kit spring acts both ways.
        HkeReadBool(tokenizer, "ON_COMPRESSION");
        HkeReadBool(tokenizer, "ON_EXTENSION");
    }
    record.bodyA = bodyA->GetKitBody();
    record.bodyB = bodyB ? bodyB->GetKitBody() : nullptr;
    record.pivotA = bodyA->GetFrame().Apply(pointA);
    record.pivotB = bodyB ? bodyB->GetFrame().Apply(pointB) : pointB;
    // Example: a baseline of 2 and a NaN REST_LENGTH leave the count at 3, so no kit spring is
    // made, yet END_ACTION is still read and the context closed.
    if (tokenizer.GetNonFiniteCount() == nonFiniteBefore)
        kitAction.reset(KitAction::CreateSpring(record.bodyA, record.bodyB, record.pivotA, record.pivotB,
                                                record.restLength, record.strength, record.damping));
    EndImport(tokenizer, context);
}

void HkeDashpot::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    int nonFiniteBefore = BeginImport(tokenizer, context, "LINEAR DASHPOT");
    bool twoBodies = ReadDashpotHead(tokenizer);
    const char* unknown = "Unknown Rigidbody in Dashpot: %s";
    tokenizer.Expect("BODY_A");
    // Unlike the spring and the angular dashpot, the linear dashpot and the motor report an
    // unknown body before skipping.
    if (!(bodyA = LookUpBody(tokenizer, context, unknown, true)))
        return;
    Vector3 pointA = HkeReadVector(tokenizer, "LOCAL_POINT_A");
    Vector3 pointB;
    if (twoBodies) {
        tokenizer.Expect("BODY_B");
        if (!(bodyB = LookUpBody(tokenizer, context, unknown, true)))
            return;
        pointB = bodyB->GetFrame().Apply(HkeReadVector(tokenizer, "LOCAL_POINT_B"));
    } else {
        // A single-bodied dashpot ties body A to a fixed world point, read as WORLD_POINT_A and
        // stored untransformed as pivotB.
        pointB = HkeReadVector(tokenizer, "WORLD_POINT_A");
    }
    record.bodyA = bodyA->GetKitBody();
    record.bodyB = bodyB ? bodyB->GetKitBody() : nullptr;
    record.pivotA = bodyA->GetFrame().Apply(pointA);
    record.pivotB = pointB;
    if (tokenizer.GetNonFiniteCount() == nonFiniteBefore)
        kitAction.reset(KitAction::CreateDashpot(record.bodyA, record.bodyB, record.pivotA, record.pivotB,
                                                 record.strength, record.damping));
    EndImport(tokenizer, context);
}

void HkeAngularDashpot::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    int nonFiniteBefore = BeginImport(tokenizer, context, "ANGULAR DASHPOT");
    bool twoBodies = ReadDashpotHead(tokenizer);
    const char* unknown = "Unknown Rigidbody in AngularDashpot: %s";
    tokenizer.Expect("BODY_A");
    if (!(bodyA = LookUpBody(tokenizer, context, unknown, false)))
        return;
    if (twoBodies) {
        tokenizer.Expect("BODY_B");
        if (!(bodyB = LookUpBody(tokenizer, context, unknown, false)))
            return;
    }
    HkeQuaternion q;
    tokenizer.Expect("ROTATION");
    tokenizer.ReadRotation(q);
    // Body frames carry no rotation, so the target is the rotation read,
    // normalised; the engine's order negates w.
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Example: a file rotation with x, y and z at 0 and w at 2 gives n 2 and the record (-1, 0, 0,
    // 0).
    record.rotation = Quaternion(-q.w / n, q.x / n, q.y / n, q.z / n);
    record.bodyA = bodyA->GetKitBody();
    record.bodyB = bodyB ? bodyB->GetKitBody() : nullptr;
    if (tokenizer.GetNonFiniteCount() == nonFiniteBefore)
        kitAction.reset(KitAction::CreateAngularDashpot(record.bodyA, record.bodyB, record.rotation, record.strength,
                                                        record.damping));
    EndImport(tokenizer, context);
}

void HkeMotor::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    int nonFiniteBefore = BeginImport(tokenizer, context, "MOTOR ACTION");
    tokenizer.Expect("RIGID_BODY");
    if (!(bodyA = LookUpBody(tokenizer, context, "Unknown rigid body in motor: %s", true)))
        return;
    // The axis is turned by the body's frame and then normalised; for example (0, 3, 0) after
    // rotation becomes (0, 1, 0), while a zero axis stays zero instead of being divided by zero.
    Vector3 axis = bodyA->GetFrame().Rotate(HkeReadVector(tokenizer, "AXIS"));
    float length = axis.Length();
    record.axis = length > 0.0f ? axis * (1.0f / length) : Vector3(0.0f, 0.0f, 0.0f);
    record.angularSpeed = HkeReadFloat(tokenizer, "ANGULAR_SPEED");
    record.gain = HkeReadFloat(tokenizer, "GAIN");
    record.bodyA = bodyA->GetKitBody();
    if (tokenizer.GetNonFiniteCount() == nonFiniteBefore)
        kitAction.reset(KitAction::CreateMotor(record.bodyA, record.axis, record.angularSpeed, record.gain));
    EndImport(tokenizer, context);
}

HkeFastConstraintSolver::HkeFastConstraintSolver(HkeSubspace* p) : HkeAction(p) {}

HkeFastConstraintSolver::~HkeFastConstraintSolver()
{
    // The constraints are destroyed here, while the solver they reach their subspace through is
    // still whole.
    constraints.clear();
}

void HkeFastConstraintSolver::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    // The non-finite baseline is not kept: the solver builds no kit action of its own, only its
    // constraints.
    BeginImport(tokenizer, context, "FAST CONSTRAINT SOLVER");
    KitWorld* kitWorld = parent->GetWorld()->GetKitWorld();
    tokenizer.ReadWord(current);
    // Each BEGIN_CONSTRAINT is followed by a type word; the loop ends at the first word that is
    // not BEGIN_CONSTRAINT, which should be RB_COLLECTION.
    while (current.Is("BEGIN_CONSTRAINT")) {
        tokenizer.ReadWord(current);
        std::unique_ptr<HkeConstraint> constraint = HkeConstraintRegistry::Get().TryCreate(current, this, context);
        // A type no registered factory accepts is skipped to END_CONSTRAINT, with this message
        // given to SkipTo.
        if (!constraint) {
            std::string message =
                std::string("Import of constraint type: ") + current.GetTextOrEmpty() + " unsupported in Havok 2.";
            tokenizer.SkipTo(message.c_str(), "END_CONSTRAINT", context, false);
        } else {
            constraint->Import(tokenizer, context);
            // A constraint whose import built no kit constraint is not kept and is destroyed at
            // the end of the iteration; with no kit world, working ones are still kept, just not
            // added.
            if (constraint->GetKitConstraint()) {
                if (kitWorld)
                    constraint->AddToKitWorld(*kitWorld);
                constraints.push_back(std::move(constraint));
            }
        }
        tokenizer.ReadWord(current);
    }
    // A wrong token is only printed; reading goes on as if RB_COLLECTION had been found.
    if (!current.Is("RB_COLLECTION"))
        HkePrintLine("Unexpected token. RB_COLLECTION was expected");
    tokenizer.ReadString(nameBuffer);
    // Files above version 1339 carry a deactivation threshold, which is read and discarded.
    if (tokenizer.GetVersion() > 1339) {
        float unused = 0.0f;
        tokenizer.Expect("DEACTIVATION_THRESHOLD");
        tokenizer.ReadFloat(unused);
    }
    EndImport(tokenizer, context);
}

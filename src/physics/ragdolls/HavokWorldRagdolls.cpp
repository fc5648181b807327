// The world's ragdolls: finding templates, building instances from them,
// the single body of a physics object made from a model's scene file, and
// the release of a ragdoll's kit objects.
#include "physics/world/HavokWorld.h"

#include "core/LogFile.h"
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "physics/ragdolls/HavokRagdoll.h"
#include "physics/kit/KitAction.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitCompoundShapes.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/ragdolls/RagdollHull.h"
#include "physics/ragdolls/RagdollTemplate.h"

#include <cmath>
#include <cstring>

namespace {

// Every body of a ragdoll is moulded to its template body's own mass rule.
float TemplateMass(const RagdollTemplateBody& body, float scale, float volume)
{
    // A mass set on the template is used as it is, except that zero becomes 10.
    if (body.flags & RAGDOLL_TEMPLATE_MASS_SET)
        return body.mass == 0.0f ? 10.0f : body.mass;
    // The mass grows with the cube of the scale: mass 2 at scale 2 gives 2 * 8 = 16. A product of
    // zero falls back to 10.
    if (body.flags & RAGDOLL_TEMPLATE_GET_MASS) {
        const float m = body.mass * scale * scale * scale;
        return m == 0.0f ? 10.0f : m;
    }
    // With neither flag set, the mass is the size of the hull volume times 600, never below 10. A
    // volume of 0.01 gives 6, which is raised to 10.
    const float m = std::fabs(volume) * 600.0f;
    return m < 10.0f ? 10.0f : m;
}

// The radius of the sphere standing in for a body without a hull: the
// largest distance between two of its vertices.
float StandInRadius(const RagdollTemplateBody& body, float scale)
{
    // Squared distances are compared and only the largest is rooted. With fewer than two vertices
    // the loops never run and the result is 0.
    float best = 0.0f;
    for (int i = 0; i < body.vertices.Count(); ++i)
        for (int j = i + 1; j < body.vertices.Count(); ++j) {
            const float d = (body.vertices[i] - body.vertices[j]).LengthSquared();
            if (d > best)
                best = d;
        }
    // Scale is applied to the final length, so vertices 3 apart at scale 2 give 6.
    return std::sqrt(best) * scale;
}

// Maps a template body index to the body made for it. A negative or out-of-range index yields
// null, which is passed on as a missing side.
KitBody* TemplateBodyAt(const Array<KitBody*>& made, int index)
{
    return index >= 0 && index < made.Count() ? made[index] : nullptr;
}

// A null model gets an empty name, so every template looked up without a model shares one key.
String ModelFileName(Model* model)
{
    return model ? model->fileName : String("");
}

} // namespace

// Finds or builds the template for this model and path, then makes a fresh instance from it.
// Returns null when no template could be had.
HavokRagdoll* HavokWorld::CreateRagdoll(Model* model, Array<RagdollJoint>& joints, const char* path, float scale,
                                        int group)
{
    RagdollTemplate* found = GetRagdollTemplate(model, path);
    return found ? CreateRagdollInstance(found, model, joints, scale, group) : nullptr;
}

// Linear search over the stored templates for one matching both the model's file name and the
// path. A null path is compared as an empty one.
RagdollTemplate* HavokWorld::FindRagdollTemplate(Model* model, const char* path) const
{
    const String key = ModelFileName(model);
    for (int i = 0; i < ragdollTemplates.Count(); ++i) {
        RagdollTemplate* t = ragdollTemplates[i];
        if (t->key == key && strcmp(t->path.c_str(), path ? path : "") == 0)
            return t;
    }
    return nullptr;
}

// A new template is built only when no stored one matches this model and path.
RagdollTemplate* HavokWorld::GetRagdollTemplate(Model* model, const char* path)
{
    RagdollTemplate* found = FindRagdollTemplate(model, path);
    return found ? found : CreateRagdollTemplate(model, path);
}

HavokRagdoll* HavokWorld::CreateRagdollInstance(RagdollTemplate* source, Model* model, Array<RagdollJoint>& joints,
                                                float scale, int group)
{
    // The ragdoll is listed in the world at once, and ReleaseRagdoll later takes it off that list.
    HavokRagdoll* ragdoll = new HavokRagdoll(model, &joints, this);
    ragdolls.Push(ragdoll);
    const String modelFile = ModelFileName(model);
    // The made bodies are kept in template order, so the body indices in the constraint and action
    // loops below are positions in this array.
    Array<KitBody*> made;
    for (int i = 0; i < source->bodies.Count(); ++i) {
        const RagdollTemplateBody& t = source->bodies[i];
        // The bone is found by the template body's name. It is -1 when there is no model, no mesh
        // or no matching bone, and the bind matrix below is then the identity.
        const int bone = model && model->mesh ? model->mesh->skeleton.FindBone(t.name) : -1;

        std::vector<Vector4> planes;
        std::vector<Vector3> vertices;
        float volume = 0.0f;
        GetRagdollHull(*engine, modelFile, t, scale, planes, vertices, volume);
        KitBodyInfo info;
        // Fewer than four planes cannot enclose a convex volume. The body then becomes a sphere
        // with fixed damping, friction and restitution instead of the template's values.
        if (planes.size() < 4) {
            gLog.Printf("Ragdoll creation error!!! Unable to create convex body '%s'\n", t.name.c_str());
            const float radius = StandInRadius(t, scale);
            // A radius of 0 is raised to 0.01 for the shape only. The volume below still uses the
            // raw radius, so it is 0, and without a mass flag the mass becomes 10.
            info.shape = KitShape::CreateSphere(radius > 0.0f ? radius : 0.01f);
            volume = 4.0f / 3.0f * 3.14159265f * radius * radius * radius;
            info.linearDamping = 0.05f;
            info.angularDamping = 0.05f;
            info.friction = 2.5f;
            info.restitution = 0.4f;
            info.motionType = KIT_MOTION_DYNAMIC;
        } else {
            info.shape = KitShape::CreateConvexVertices(vertices.data(), static_cast<int>(vertices.size()));
            info.linearDamping = t.linearDamping;
            info.angularDamping = t.angularDamping;
            info.friction = t.friction;
            info.restitution = t.restitution;
            info.motionType = KIT_MOTION_BOX_INERTIA;
        }
        // The volume is the hull's or the sphere's, so the volume rule follows whichever shape was
        // chosen.
        info.mass = TemplateMass(t, scale, volume);
        // A group of -1 selects RAGDOLL_GROUP_DEFAULT.
        info.filterInfo = MakeCollisionFilterInfo(static_cast<uint32_t>(group == -1 ? RAGDOLL_GROUP_DEFAULT : group), 0);
        info.position = t.position * scale;
        // Only the translation of the template matrix is scaled. The rotation is taken from it
        // unchanged and normalized, so a slightly skewed matrix still gives a unit quaternion.
        Matrix4 placed = t.matrix;
        placed.SetTranslation(t.matrix.GetTranslation() * scale);
        info.rotation = Quaternion(placed);
        info.rotation.SafeNormalize();
        KitBody* body = new KitBody(info);
        body->SetProperty(KIT_PROPERTY_RAGDOLL, 1);
        // The owner property holds the model's Entity pointer as an integer. The same value is set
        // on each constraint and breakable wrapper below.
        body->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(static_cast<Entity*>(model)));
        made.Push(body);

        // The body is stored with the bone's absolute bind matrix times the inverse of the body's
        // placed matrix. Without a bone, this is the inverse alone.
        const Matrix4 bind = bone >= 0 ? model->mesh->GetBone(bone).absolute : Matrix4::Identity();
        ragdoll->AddBody(body, bone, bind * placed.Inverse(), (t.flags & RAGDOLL_TEMPLATE_FIXED) != 0);
        // The bounds check keeps bone indices beyond the caller's joints array from being written.
        if (bone >= 0 && bone < joints.Count())
            joints[bone].hasBody = 1;
        kitWorld->AddBody(body);
        body->SetPinned(true);
        body->Activate();
    }

    for (int i = 0; i < source->constraints.Count(); ++i) {
        const RagdollTemplateConstraint& t = source->constraints[i];
        // Out-of-range indices give null sides. The builder decides whether to accept them, and a
        // null result is skipped below.
        KitBody* a = TemplateBodyAt(made, t.bodyA);
        KitBody* b = TemplateBodyAt(made, t.bodyB);
        KitConstraint* joint = nullptr;
        // Limited point-to-point joints are rebuilt through the construction kit. Pivots scale
        // with the ragdoll, while the angular limits stay as the template gives them.
        if (t.kind == RAGDOLL_CONSTRAINT_LIMITED_POINT_TO_POINT && t.limited) {
            const RagdollLimitedPointToPoint& l = *t.limited;
            KitConstructionKit kit(a, b);
            kit.SetPivotA(l.pivotA * scale);
            kit.SetPivotB(l.pivotB * scale);
            kit.ConstrainAllLinear();
            kit.SetAngularBasisA(l.rotationA);
            kit.SetAngularBasisB(l.rotationB);
            for (int axis = 0; axis < 3; ++axis)
                kit.SetAngularLimit(axis, l.limits[axis][0], l.limits[axis][1]);
            joint = kit.End();
        } else if (t.data) {
            // Other kinds copy the stored record, rebind it to this instance's bodies, and scale
            // its lengths by kind.
            KitJointRecord r = *t.data;
            r.bodyA = a;
            r.bodyB = b;
            r.pivotA = r.pivotA * scale;
            r.pivotB = r.pivotB * scale;
            if (t.kind == RAGDOLL_CONSTRAINT_STIFF_SPRING)
                r.restLength *= scale;
            if (t.kind == RAGDOLL_CONSTRAINT_PRISMATIC) {
                r.minimum *= scale;
                r.maximum *= scale;
                // Prismatic friction is scaled by the cube of the scale, as the flag-based mass
                // is.
                r.friction *= scale * scale * scale;
            }
            if (t.kind == RAGDOLL_CONSTRAINT_WHEEL) {
                r.minimum *= scale;
                r.maximum *= scale;
            }
            joint = KitJoints::Create(r);
        }
        if (!joint)
            continue; // the kit refused it (no body on either side)
        joint->SetUserValue(reinterpret_cast<uintptr_t>(static_cast<Entity*>(model)));
        RagdollConstraint record;
        record.kind = t.kind;
        if (t.breakable) {
            // The breakable wrapper replaces the joint in the record. Its threshold is the
            // template threshold squared, so 5 becomes 25. Its kind is offset by
            // RAGDOLL_CONSTRAINT_WRAPPED to mark it as wrapped.
            KitConstraint* wrapper = KitConstraint::CreateBreakable(joint);
            joint->RemoveReference(); // the wrapper holds its own
            wrapper->SetBreakingThreshold(t.threshold * t.threshold);
            wrapper->SetUserValue(reinterpret_cast<uintptr_t>(static_cast<Entity*>(model)));
            joint = wrapper;
            record.kind = static_cast<uint8_t>(record.kind + RAGDOLL_CONSTRAINT_WRAPPED);
        }
        record.constraint = joint;
        ragdoll->constraints.Push(record);
    }

    for (int i = 0; i < source->actions.Count(); ++i) {
        const RagdollTemplateAction& t = source->actions[i];
        KitBody* a = TemplateBodyAt(made, t.bodyA);
        KitBody* b = TemplateBodyAt(made, t.bodyB);
        KitAction* action = nullptr;
        // An unknown kind makes no action and is skipped. Pivots scale, but strength, damping and
        // the spring's rest length do not.
        if (t.kind == RAGDOLL_ACTION_DASHPOT)
            action = KitAction::CreateDashpot(a, b, t.pivotA * scale, t.pivotB * scale, t.strength, t.damping);
        else if (t.kind == RAGDOLL_ACTION_ANGULAR_DASHPOT)
            action = KitAction::CreateAngularDashpot(a, b, t.rotation, t.strength, t.damping);
        else if (t.kind == RAGDOLL_ACTION_SPRING)
            action = KitAction::CreateSpring(a, b, t.pivotA * scale, t.pivotB * scale, t.restLength, t.strength,
                                             t.damping, t.onCompression != 0, t.onExtension != 0);
        if (!action)
            continue;
        RagdollAction record;
        record.action = action;
        record.kind = t.kind;
        ragdoll->actions.Push(record);
    }
    return ragdoll;
}

// Builds one rigid body from the mesh's .hke file under ../Data/Models. Returns null without a
// model or mesh, and totalMass is written only when a template is found.
KitBody* HavokWorld::CreatePhysicsObjectFromHke(Model* model, float& totalMass, float scale, int group)
{
    if (!model || !model->mesh)
        return nullptr;
    const String path = String("../Data/Models/") + model->mesh->meshName + ".hke";
    RagdollTemplate* found = GetRagdollTemplate(model, path.c_str());
    return found ? CreatePhysicsObjectFromRagdoll(found, scale, totalMass, group) : nullptr;
}

// Underwater, a raise factor R gives damping 1 - 1/R, so R = 4 gives 0.75. Out of water both
// values stay 0.
KitBody* HavokWorld::CreatePhysicsObjectFromRagdoll(RagdollTemplate* source, float scale, float& totalMass, int group)
{
    float linear = 0.0f, angular = 0.0f;
    if (underwater) {
        const PhysicsTuning::Underwater& uw = engine->tuning.underwater;
        linear = 1.0f - 1.0f / uw.RaiseLinear;
        angular = 1.0f - 1.0f / uw.RaiseAngular;
    }
    // The reported mass is the sum of each hull's volume times 600. It ignores the template mass
    // flags and the fixed mass given to the body.
    totalMass = 0.0f;
    // Every shape stays in its own body's frame, all at the object's origin;
    // the body's inertia comes from the joined shape at mass 10.
    std::vector<KitShape*> shapes;
    for (int i = 0; i < source->bodies.Count(); ++i) {
        const RagdollTemplateBody& t = source->bodies[i];
        std::vector<Vector4> planes;
        std::vector<Vector3> vertices;
        float volume = 0.0f;
        GetRagdollHull(*engine, source->key, t, scale, planes, vertices, volume);
        // A body without a usable hull is skipped rather than replaced by a sphere, so it adds no
        // shape and no mass.
        if (planes.size() < 4) {
            gLog.Printf("Physics Object From Ragdoll creation error!!! Unable to create convex body '%s'\n",
                        t.name.c_str());
            continue;
        }
        KitShape* shape = KitShape::CreateConvexVertices(vertices.data(), static_cast<int>(vertices.size()));
        if (!shape)
            continue;
        totalMass += std::fabs(volume) * 600.0f;
        shapes.push_back(shape);
    }
    if (shapes.empty())
        return nullptr;
    KitBodyInfo info;
    info.shape = KitCompoundShapes::CreateList(shapes.data(), static_cast<int>(shapes.size()));
    // Each local shape reference is dropped right after the list call, even when that call returns
    // null.
    for (KitShape* shape : shapes)
        shape->RemoveReference();
    if (!info.shape)
        return nullptr;
    info.position = Vector3(0.0f, 0.0f, 0.0f);
    info.linearDamping = linear;
    info.angularDamping = angular;
    info.motionType = KIT_MOTION_BOX_INERTIA;
    // A group of -1 selects group 3 here, not RAGDOLL_GROUP_DEFAULT.
    info.filterInfo = MakeCollisionFilterInfo(static_cast<uint32_t>(group == -1 ? 3 : group), 0);
    info.mass = 10.0f;
    return new KitBody(info);
}

void HavokWorld::ReleaseRagdoll(HavokRagdoll* ragdoll)
{
    if (!ragdoll)
        return;
    // Actions go first, then constraints, then bodies, so nothing that refers to a body outlives
    // it. Constraints are released by reference, while actions and bodies are deleted.
    for (int i = 0; i < ragdoll->actions.Count(); ++i)
        delete ragdoll->actions[i].action; // leaves its world first
    ragdoll->actions.Reset(0);
    for (int i = 0; i < ragdoll->constraints.Count(); ++i)
        ragdoll->constraints[i].constraint->RemoveReference();
    ragdoll->constraints.Reset(0);
    // Bodies out of the world (a joint switched off) are released as well.
    for (int i = 0; i < ragdoll->bodies.Count(); ++i) {
        KitBody* b = ragdoll->bodies[i].body;
        if (b->IsInWorld()) {
            // A keyframed body is unpinned before it is removed from its world.
            if (b->IsKeyframed())
                b->SetPinned(false);
            b->GetWorld()->RemoveBody(b);
        }
        delete b;
    }
    ragdoll->bodies.Reset(0);
    // Finally the ragdoll is taken off the world's list by swap removal. The ragdoll object itself
    // is not deleted here.
    for (int i = 0; i < ragdolls.Count(); ++i)
        if (ragdolls[i] == ragdoll) {
            ragdolls.RemoveAtSwap(i);
            break;
        }
}

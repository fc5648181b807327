#pragma once

#include "models/Model.h"
#include "physics/ragdolls/HavokRagdoll.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitAction.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitJoints.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "world/World.h"

// A small ragdoll built by hand the way the world builds one from a
// template: a Model with 11 joints, and five box bodies driving the odd
// joints 1, 3, 5, 7 and 9 (the even joints have none), in a row along x from
// the origin, 0.6 apart, keyframed in the kit world.
//   constraints: 0 breakable ball-and-socket body 0-1 (kind 14),
//                1 ball-and-socket body 1-2 (kind 4);
//   actions:     0 dashpot of body 3 alone (kind 0, one body),
//                1 dashpot body 3-4 (kind 0, two bodies),
//                2 spring body 2-3 (kind 2).
// So bodies 0, 1, 2 are linked by constraints, 3 and 4 by an action; the
// spring also joins body 2 to 3. Remove action 2 for two separate groups.
constexpr int kTestRagdollJoints = 11;
constexpr int kTestRagdollBodies = 5;

inline int TestRagdollJoint(int body)
{
    return 2 * body + 1;
}

inline KitJointRecord TestBallRecord(KitBody* a, KitBody* b)
{
    KitJointRecord r;
    r.kind = KIT_JOINT_BALL_AND_SOCKET;
    r.bodyA = a;
    r.bodyB = b;
    r.pivotA = Vector3(0.3f, 0.0f, 0.0f);
    r.pivotB = Vector3(-0.3f, 0.0f, 0.0f);
    return r;
}

// The Model (in the World's table) holding the ragdoll through a holder;
// delete with DeleteTestRagdoll.
inline Model* BuildTestRagdoll(HavokWorld& level, World& world, const Vector3& origin, bool withSpring = true)
{
    Model* model = new Model();
    model->position = origin;
    world.AddEntity(model);
    for (int j = 0; j < kTestRagdollJoints; ++j)
        model->ragdollJoints.Push(RagdollJoint());
    HavokRagdoll* ragdoll = new HavokRagdoll(model, &model->ragdollJoints, &level);
    level.ragdolls.Push(ragdoll);
    KitBody* made[kTestRagdollBodies];
    for (int i = 0; i < kTestRagdollBodies; ++i) {
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(Vector3(0.25f, 0.25f, 0.25f));
        info.mass = 2.0f;
        info.motionType = KIT_MOTION_BOX_INERTIA;
        info.filterInfo = MakeCollisionFilterInfo(RAGDOLL_GROUP_DEFAULT, 0);
        info.position = origin + Vector3(0.6f * static_cast<float>(i), 0.0f, 0.0f);
        KitBody* body = new KitBody(info);
        body->SetProperty(KIT_PROPERTY_RAGDOLL, 1);
        body->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(static_cast<Entity*>(model)));
        ragdoll->AddBody(body, TestRagdollJoint(i), Matrix4::Identity(), false);
        model->ragdollJoints[TestRagdollJoint(i)].hasBody = 1;
        level.GetKitWorld()->AddBody(body);
        body->SetPinned(true);
        body->Activate();
        made[i] = body;
    }
    KitConstraint* first = KitJoints::Create(TestBallRecord(made[0], made[1]));
    KitConstraint* wrapper = KitConstraint::CreateBreakable(first);
    first->RemoveReference();
    wrapper->SetBreakingThreshold(1e6f);
    ragdoll->constraints.Push(RagdollConstraint{wrapper, RAGDOLL_CONSTRAINT_POINT_TO_POINT + RAGDOLL_CONSTRAINT_WRAPPED});
    ragdoll->constraints.Push(
        RagdollConstraint{KitJoints::Create(TestBallRecord(made[1], made[2])), RAGDOLL_CONSTRAINT_POINT_TO_POINT});
    const Vector3 zero(0.0f, 0.0f, 0.0f);
    ragdoll->actions.Push(RagdollAction{KitAction::CreateDashpot(made[3], nullptr, zero, made[3]->GetPosition(), 1.0f,
                                                                 0.1f),
                                        RAGDOLL_ACTION_DASHPOT});
    ragdoll->actions.Push(RagdollAction{
        KitAction::CreateDashpot(made[3], made[4], Vector3(0.3f, 0.0f, 0.0f), Vector3(-0.3f, 0.0f, 0.0f), 1.0f, 0.1f),
        RAGDOLL_ACTION_DASHPOT});
    if (withSpring)
        ragdoll->actions.Push(RagdollAction{
            KitAction::CreateSpring(made[2], made[3], zero, zero, 0.6f, 1.0f, 0.1f), RAGDOLL_ACTION_SPRING});
    ragdoll->BuildJointIndexMap(kTestRagdollJoints);
    RagdollHolder* holder = new RagdollHolder();
    holder->ragdoll = ragdoll;
    ragdoll->holder = holder;
    model->ragdollHolder = holder;
    return model;
}

inline HavokRagdoll* RagdollOf(Model* model)
{
    return model && model->ragdollHolder ? model->ragdollHolder->ragdoll : nullptr;
}

// Deletes the holder (and with it the ragdoll and its kit objects), then the Model.
inline void DeleteTestRagdoll(World& world, Model* model)
{
    delete model->ragdollHolder;
    model->ragdollHolder = nullptr;
    world.DestroyEntity(model);
}

// Switches the ragdoll on at its bodies' current poses.
inline void EnableTestRagdoll(HavokRagdoll* ragdoll, int group = RAGDOLL_GROUP_DEFAULT)
{
    Array<Matrix4> matrices;
    for (int j = 0; j < kTestRagdollJoints; ++j)
        matrices.Push(Matrix4::Identity());
    for (int i = 0; i < ragdoll->bodies.Count(); ++i) {
        const KitBody* body = ragdoll->bodies[i].body;
        Matrix4 m(body->GetRotation());
        m.SetTranslation(body->GetPosition());
        matrices[ragdoll->bodies[i].joint] = m;
    }
    ragdoll->EnableRagdoll(matrices, group);
}

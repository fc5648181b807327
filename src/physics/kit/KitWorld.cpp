/*
 * Wraps a Bullet discrete dynamics world and adds the kit's own bookkeeping on top of it. The
 * world keeps non-owning lists of bodies, phantom bodies, box phantoms, constraints and actions,
 * and each Add/Remove pair keeps the list and the object's world pointer in step. Removing a body
 * also removes its constraints and actions and clears it from every overlap set. Step runs probe
 * rays and sets up swept collision, applies actions and advances Bullet one step. It then reads
 * the dispatcher's manifolds and the body states to report contacts, phantom overlaps, box phantom
 * changes, border crossings, activation changes and broken joints. Reports are gathered before any
 * listener is called, and each call rechecks that its objects are still live, because listeners
 * may remove or delete them.
 */
#include "physics/kit/KitWorld.h"

#include "physics/kit/KitAction.h"
#include "physics/kit/KitActivationListener.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitBorderListener.h"
#include "physics/kit/KitBoxPhantom.h"
#include "physics/kit/KitCollisionListener.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitContactEvent.h"
#include "physics/kit/KitConvert.h"
#include "physics/kit/KitPhantomListener.h"
#include "physics/kit/KitRayCollector.h"
#include "physics/kit/SphereTriangleAgent.h"

#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>

// The group filter decides which broadphase pairs exist at all.
class KitWorldFilterCallback : public btOverlapFilterCallback {
public:
    // Both members are references: filter is the world's group table, and object refers to the
    // world's filterObject pointer itself, so a later SetCollisionFilter takes effect without
    // rebuilding this callback.
    KitWorldFilterCallback(const KitGroupFilter& f, KitCollisionFilter* const& object) : filter(f), object(object)
    {
    }
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override
    {
        auto* oa = static_cast<btCollisionObject*>(a->m_clientObject);
        auto* ob = static_cast<btCollisionObject*>(b->m_clientObject);
        auto* ba = static_cast<KitBody*>(oa->getUserPointer());
        auto* bb = static_cast<KitBody*>(ob->getUserPointer());
        // Objects with no KitBody in their user pointer are never filtered out.
        if (!ba || !bb)
            return true;
        // A set filter object replaces the group table entirely; setting it back to null falls
        // back to the table.
        if (object)
            return object->IsCollisionEnabled(*ba, *bb);
        return filter.IsCollisionEnabled(ba->GetFilterInfo(), bb->GetFilterInfo());
    }

private:
    const KitGroupFilter& filter;
    KitCollisionFilter* const& object;
};

namespace {

// Returns null for collision objects that have no KitBody attached.
KitBody* BodyOf(const btCollisionObject* o)
{
    return static_cast<KitBody*>(o->getUserPointer());
}

// Walks the broadphase along a segment and hands each body to a collector.
class BroadphaseRay : public btBroadphaseRayCallback {
public:
    // Fills the fields the broadphase traversal reads for its box tests: the inverse direction per
    // axis, its signs, and the ray length as m_lambda_max. A zero component gets BT_LARGE_FLOAT in
    // place of a division by zero. For from (0,0,0) to (3,4,0), dir is (0.6,0.8,0), the inverses
    // are (1.667,1.25,large) and m_lambda_max is 5. CastRay never builds one for a zero-length
    // segment.
    BroadphaseRay(const btVector3& from, const btVector3& to, KitRayCollector& c) : collector(c)
    {
        btVector3 dir = (to - from).normalized();
        m_rayDirectionInverse[0] = dir[0] == 0.0f ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[0];
        m_rayDirectionInverse[1] = dir[1] == 0.0f ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[1];
        m_rayDirectionInverse[2] = dir[2] == 0.0f ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[2];
        m_signs[0] = m_rayDirectionInverse[0] < 0.0;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0;
        m_lambda_max = dir.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (KitBody* b = BodyOf(o))
            collector.AddBroadphaseCandidate(b);
        // Returning true keeps the traversal going, so every crossed box is visited; choosing hits
        // is left to the collector.
        return true;
    }

private:
    KitRayCollector& collector;
};

} // namespace

KitWorld::KitWorld(const KitWorldInfo& info)
    : borderExtent(info.broadphaseHalfExtent), collisionTolerance(info.collisionTolerance)
{
    // Each part is built from the ones before it: the dispatcher from the configuration, and the
    // world from all four. The header declares world last among the owned parts, so it is
    // destroyed before the dispatcher, broadphase and agents it uses.
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    // The create function stays owned by sphereTriangleAgents for as long as the dispatcher may
    // call it.
    auto* agents = new SphereTriangleAgent::CreateFunc();
    sphereTriangleAgents.reset(agents);
    SphereTriangleAgent::Register(dispatcher.get(), agents);
    // Movable triangle meshes collide through their own trees.
    btGImpactCollisionAlgorithm::registerAlgorithm(dispatcher.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get());
    // Installed on the pair cache so the filter runs before any broadphase pair is created.
    filterCallback = std::make_unique<KitWorldFilterCallback>(filter, filterObject);
    world->getPairCache()->setOverlapFilterCallback(filterCallback.get());
    world->getSolverInfo().m_numIterations = info.solverIterations;
    // The collision tolerance also bounds how far continuous collision may let a body sink in.
    world->getDispatchInfo().m_allowedCcdPenetration = info.collisionTolerance;
    SetGravity(info.gravity);
}

// Detaches everything still registered. Each loop ends because every Remove call erases the
// element it was given. Actions and constraints go before bodies, although RemoveBody would remove
// a body's own ones anyway.
KitWorld::~KitWorld()
{
    while (!actions.empty())
        RemoveAction(actions.back());
    while (!constraints.empty())
        RemoveConstraint(constraints.back());
    while (!boxPhantoms.empty())
        RemovePhantom(boxPhantoms.back());
    // Phantoms go first and quietly: a world that ends reports no leaving.
    while (!phantoms.empty())
        RemoveBody(phantoms.back());
    while (!bodies.empty())
        RemoveBody(bodies.back());
}

void KitWorld::SetGravity(const Vector3& g)
{
    world->setGravity(ToKit(g));
    // Bodies take the world gravity when added; give it to those already in.
    for (KitBody* b : bodies)
        if (!b->IsFixed())
            b->GetNative()->setGravity(ToKit(g));
}

Vector3 KitWorld::GetGravity() const
{
    btVector3 g = world->getGravity();
    return FromKit(g);
}

// Ignored for null and for a body already in any world. wasActive is seeded here so the first
// ReportActivation does not report a change that never happened. Whether the body counts as a
// phantom is decided once, from its listener at this moment.
void KitWorld::AddBody(KitBody* body)
{
    if (!body || body->world)
        return;
    body->world = this;
    body->outsideBorder = false;
    body->wasActive = body->IsActive();
    bodies.push_back(body);
    if (body->GetPhantomListener())
        phantoms.push_back(body);
    world->addRigidBody(body->GetNative());
}

// Ignored unless the body is in this world, which also guarantees that the erase from bodies below
// finds it.
void KitWorld::RemoveBody(KitBody* body)
{
    if (!body || body->world != this)
        return;
    // A body leaves with its joints.
    std::vector<KitConstraint*> joined;
    // Matches are collected first because RemoveConstraint and RemoveAction erase from the vectors
    // being searched.
    for (KitConstraint* c : constraints)
        if (c->GetBodyA() == body || c->GetBodyB() == body)
            joined.push_back(c);
    for (KitConstraint* c : joined)
        RemoveConstraint(c);
    std::vector<KitAction*> acting;
    for (KitAction* a : actions)
        if (a->GetBodyA() == body || a->GetBodyB() == body)
            acting.push_back(a);
    for (KitAction* a : acting)
        RemoveAction(a);
    world->removeRigidBody(body->GetNative());
    body->world = nullptr;
    bodies.erase(std::find(bodies.begin(), bodies.end(), body));
    // A phantom body's own overlap set is emptied without reports; other phantoms that held this
    // body are told by DropFromPhantoms.
    auto p = std::find(phantoms.begin(), phantoms.end(), body);
    if (p != phantoms.end()) {
        phantoms.erase(p);
        body->overlaps.clear();
    }
    DropFromPhantoms(body);
    if (filterObject)
        filterObject->OnBodyRemoved(body);
    // Iterates a copy and rechecks membership, since a Drop may lead to a box phantom being
    // removed mid-loop.
    std::vector<KitBoxPhantom*> boxes = boxPhantoms;
    for (KitBoxPhantom* p : boxes)
        if (std::find(boxPhantoms.begin(), boxPhantoms.end(), p) != boxPhantoms.end())
            p->Drop(body);
}

void KitWorld::AddPhantom(KitBoxPhantom* phantom)
{
    // Ignored for null and for a phantom already in a world; Refresh fills its overlap set at
    // once.
    if (!phantom || phantom->world)
        return;
    phantom->world = this;
    boxPhantoms.push_back(phantom);
    phantom->Refresh();
}

void KitWorld::RemovePhantom(KitBoxPhantom* phantom)
{
    if (!phantom || phantom->world != this)
        return;
    // world is cleared before DropAll, so the phantom is already out of this world when its drops
    // happen.
    boxPhantoms.erase(std::find(boxPhantoms.begin(), boxPhantoms.end(), phantom));
    phantom->world = nullptr;
    phantom->DropAll();
}

void KitWorld::RefreshBoxPhantoms()
{
    // Copy and membership check as in RemoveBody: a refresh may remove other box phantoms.
    std::vector<KitBoxPhantom*> boxes = boxPhantoms;
    for (KitBoxPhantom* p : boxes)
        if (std::find(boxPhantoms.begin(), boxPhantoms.end(), p) != boxPhantoms.end())
            p->Refresh();
}

namespace {

struct BoxQuery : btBroadphaseAabbCallback {
    explicit BoxQuery(std::vector<KitBody*>& out_) : out(out_) {}
    // Collects every proxy that carries a KitBody, in traversal order, and never stops early.
    bool process(const btBroadphaseProxy* proxy) override
    {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (KitBody* b = o ? static_cast<KitBody*>(o->getUserPointer()) : nullptr)
            out.push_back(b);
        return true;
    }
    std::vector<KitBody*>& out;
};

} // namespace

void KitWorld::QueryBox(const Vector3& min, const Vector3& max, std::vector<KitBody*>& out) const
{
    // out is always cleared; a box with min above max on any axis, or with a NaN bound, which also
    // fails the <= test, leaves it empty.
    out.clear();
    for (int k = 0; k < 3; ++k)
        if (!(min[k] <= max[k]))
            return;
    BoxQuery query(out);
    broadphase->aabbTest(ToKit(min), ToKit(max), query);
}

// Each phantom holding the body loses it, and its listener hears OverlapStopped once; phantoms
// without the body are untouched.
void KitWorld::DropFromPhantoms(KitBody* body)
{
    for (KitBody* phantom : phantoms) {
        auto it = std::find(phantom->overlaps.begin(), phantom->overlaps.end(), body);
        if (it != phantom->overlaps.end()) {
            phantom->overlaps.erase(it);
            phantom->GetPhantomListener()->OverlapStopped(phantom, body);
        }
    }
}

void KitWorld::UpdateCollisionFilterOnBody(KitBody* body)
{
    if (!body || body->world != this)
        return;
    // Cached pairs and their algorithms are dropped first, so pairs the new filter forbids do not
    // survive in the cache.
    btBroadphaseProxy* proxy = body->GetNative()->getBroadphaseHandle();
    if (proxy)
        world->getPairCache()->cleanProxyFromPairs(proxy, dispatcher.get());
    // Re-inserting lets the broadphase ask the filter again for every pair.
    world->removeRigidBody(body->GetNative());
    world->addRigidBody(body->GetNative());
    // Woken so that a sleeping body is simulated again and meets its new pairs.
    body->Activate();
}

void KitWorld::UpdateBodyBounds(KitBody* body)
{
    // Ignored for null and for bodies that are in another world or in none.
    if (body && body->world == this)
        world->updateSingleAabb(body->GetNative());
}

// Order matters: probe rays and CCD settings are fixed from the velocities before the step,
// actions add their forces, and every report reads state after the step.
void KitWorld::Step(float dt)
{
    ApplyProbeRays();
    SweepFastBodies();
    // (Bodies leave the world with their actions.)
    for (KitAction* a : actions)
        a->Apply(dt);
    // With maxSubSteps 0, Bullet takes a single step of exactly dt with no fixed-step
    // interpolation.
    world->stepSimulation(dt, 0, dt);
    ++stepCount;
    ReportContacts();
    ReportPhantoms();
    RefreshBoxPhantoms();
    ReportBorder();
    ReportActivation();
    ReportBrokenConstraints();
}

// Ignored for null and for an action already in a world.
void KitWorld::AddAction(KitAction* action)
{
    if (!action || action->world)
        return;
    action->world = this;
    actions.push_back(action);
}

void KitWorld::RemoveAction(KitAction* action)
{
    if (!action || action->world != this)
        return;
    action->world = nullptr;
    actions.erase(std::find(actions.begin(), actions.end(), action));
}

void KitWorld::AddConstraint(KitConstraint* constraint)
{
    if (!constraint || constraint->world)
        return;
    constraint->world = this;
    constraints.push_back(constraint);
    // Joined bodies do not collide with each other.
    world->addConstraint(constraint->GetNative(), true);
}

void KitWorld::RemoveConstraint(KitConstraint* constraint)
{
    if (!constraint || constraint->world != this)
        return;
    // The native constraint leaves the Bullet world before the kit pointer is cleared.
    world->removeConstraint(constraint->GetNative());
    constraint->world = nullptr;
    constraints.erase(std::find(constraints.begin(), constraints.end(), constraint));
}

// reportedBroken makes each break reported at most once. It is set even when no listener is
// installed, so a listener set later never hears of earlier breaks. The second loop rechecks
// membership because a listener may remove other constraints.
void KitWorld::ReportBrokenConstraints()
{
    std::vector<KitConstraint*> broken;
    for (KitConstraint* c : constraints)
        if (c->IsBroken() && !c->reportedBroken) {
            c->reportedBroken = true;
            broken.push_back(c);
        }
    if (constraintListener)
        for (KitConstraint* c : broken)
            if (std::find(constraints.begin(), constraints.end(), c) != constraints.end())
                constraintListener->ConstraintBroken(c);
}

namespace {

// Sees what the probing body would collide with, except itself and phantoms.
class ProbeRayCollector : public KitRayCollector {
public:
    ProbeRayCollector(const Vector3& from, const Vector3& to, KitRayHit& hit, KitBody* self,
                      const KitGroupFilter& filter)
        : KitRayCollector(from, to, hit), self(self), filter(filter)
    {
    }

protected:
    // Uses the group table only, not the world's filter object, and skips bodies flagged for no
    // contact response.
    bool Accepts(KitBody* candidate) override
    {
        return candidate != self && filter.IsCollisionEnabled(self->GetFilterInfo(), candidate->GetFilterInfo()) &&
               !(candidate->GetNative()->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }

private:
    KitBody* self;
    const KitGroupFilter& filter;
};

} // namespace

// Only active bodies that are neither fixed nor keyframed are touched; all others keep their CCD
// settings.
void KitWorld::SweepFastBodies()
{
    for (KitBody* b : bodies) {
        if (b->IsFixed() || b->IsKeyframed() || !b->IsActive())
            continue;
        btRigidBody* native = b->GetNative();
        // Compared squared: with sweepSpeed 15, speeds above 15 (squared 225) switch CCD on.
        if (b->GetLinearVelocity().LengthSquared() > sweepSpeed * sweepSpeed) {
            // A sphere inside the shape stands for it along the sweep.
            btVector3 min, max;
            // The shape's box in its own frame gives the smallest half extent. For a 1 x 0.4 x 2
            // box, half is (0.5,0.2,1) and inner is 0.2, so the motion threshold is 0.1 and the
            // swept sphere radius is 0.16.
            native->getCollisionShape()->getAabb(btTransform::getIdentity(), min, max);
            btVector3 half = (max - min) * 0.5f;
            btScalar inner = btMin(half.x(), btMin(half.y(), half.z()));
            native->setCcdMotionThreshold(inner * 0.5f);
            native->setCcdSweptSphereRadius(inner * 0.8f);
        } else {
            // A zero threshold turns CCD off; the swept radius is left as it was.
            native->setCcdMotionThreshold(0.0f);
        }
    }
}

void KitWorld::ApplyProbeRays()
{
    // Only active bodies that are neither fixed nor keyframed and have a probe ray set are probed.
    for (KitBody* b : bodies) {
        if (!b->hasProbeRay || b->IsFixed() || b->IsKeyframed() || !b->IsActive())
            continue;
        Vector3 origin = b->GetPosition();
        // probeFrom and probeTo are offsets in the body's frame, rotated to world and added to its
        // position.
        Vector3 from = origin + b->RotateToWorld(b->probeFrom);
        Vector3 to = origin + b->RotateToWorld(b->probeTo);
        KitRayHit hit;
        ProbeRayCollector probe(from, to, hit, b, filter);
        CastRay(from, to, probe);
        if (!probe.GetHitBody())
            continue;
        // The ray's end went into something: push the body back along the
        // ray and stop its motion into it.
        Vector3 ray = to - from;
        float length = ray.Length();
        // Guards the division that follows.
        if (length <= 0.0f)
            continue;
        Vector3 dir = ray * (1.0f / length);
        // The body moves back by the part of the ray that lies past the hit. For a length of 2 and
        // hit.fraction 0.75, it moves 0.5 against dir.
        b->SetPosition(origin - dir * ((1.0f - hit.fraction) * length));
        Vector3 v = b->GetLinearVelocity();
        // Only velocity towards the hit is removed; motion away from it or sideways stays.
        float into = v.Dot(dir);
        if (into > 0.0f)
            b->SetLinearVelocity(v - dir * into);
    }
}

void KitWorld::ReportContacts()
{
    // Events are gathered first: a listener may remove or delete bodies, which
    // changes the manifold list.
    std::vector<KitContactEvent> events;
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        // Pairs whose boxes overlap but have no points yet produce no event.
        if (points == 0)
            continue;
        KitBody* a = BodyOf(m->getBody0());
        KitBody* b = BodyOf(m->getBody1());
        if (!a || !b)
            continue;
        // Each side that has listeners gets its own event seen from that body, so a pair where
        // both bodies listen yields two events with opposite normals.
        for (int side = 0; side < 2; ++side) {
            KitBody* self = side == 0 ? a : b;
            if (self->collisionListeners.empty())
                continue;
            KitContactEvent event;
            event.body = self;
            event.other = side == 0 ? b : a;
            // Points beyond kMaxPoints are dropped.
            event.pointCount = std::min(points, KitContactEvent::kMaxPoints);
            for (int k = 0; k < event.pointCount; ++k) {
                const btManifoldPoint& p = m->getContactPoint(k);
                // The manifold normal points from body 1 towards body 0.
                btVector3 normal = side == 0 ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
                btVector3 pos = side == 0 ? p.getPositionWorldOnA() : p.getPositionWorldOnB();
                event.points[k].position = FromKit(pos);
                event.points[k].normal = FromKit(normal);
                event.points[k].distance = p.getDistance();
            }
            events.push_back(event);
        }
    }
    for (const KitContactEvent& event : events) {
        if (!KitBody::IsLive(event.body) || !KitBody::IsLive(event.other))
            continue;
        // The listener list is copied and each listener rechecked, since a listener may unregister
        // others or delete either body.
        std::vector<KitCollisionListener*> listeners = event.body->collisionListeners;
        for (KitCollisionListener* l : listeners) {
            if (!KitBody::IsLive(event.body) || !KitBody::IsLive(event.other))
                break;
            auto& current = event.body->collisionListeners;
            if (std::find(current.begin(), current.end(), l) != current.end())
                l->ContactProcess(event);
        }
    }
}

void KitWorld::ReportPhantoms()
{
    if (phantoms.empty())
        return;
    // now[p] gathers this step's touching bodies for phantoms[p]; phantomsNow below keeps the same
    // indexing even if listeners change phantoms.
    std::vector<std::vector<KitBody*>> now(phantoms.size());
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        bool touching = false;
        // A pair counts only if some point has a distance at or below zero; points within the
        // breaking threshold that are still apart do not.
        for (int k = 0; k < m->getNumContacts() && !touching; ++k)
            touching = m->getContactPoint(k).getDistance() <= 0.0f;
        if (!touching)
            continue;
        KitBody* a = BodyOf(m->getBody0());
        KitBody* b = BodyOf(m->getBody1());
        for (size_t p = 0; p < phantoms.size(); ++p) {
            if (a == phantoms[p] && b)
                now[p].push_back(b);
            else if (b == phantoms[p] && a)
                now[p].push_back(a);
        }
    }
    std::vector<KitBody*> phantomsNow = phantoms;
    // Listeners may remove or delete phantoms and bodies: each call checks
    // that both are still alive and in this world.
    auto stillHere = [this](KitBody* body) { return KitBody::IsLive(body) && body->world == this; };
    for (size_t p = 0; p < phantomsNow.size(); ++p) {
        KitBody* phantom = phantomsNow[p];
        if (!stillHere(phantom))
            continue;
        std::vector<KitBody*> before = phantom->overlaps;
        // The new set is stored before any report, so listeners already see it; within each
        // phantom, all stops are reported before any start.
        phantom->overlaps = now[p];
        for (KitBody* o : before)
            if (std::find(now[p].begin(), now[p].end(), o) == now[p].end() && stillHere(phantom))
                phantom->GetPhantomListener()->OverlapStopped(phantom, o);
        for (KitBody* o : now[p])
            if (std::find(before.begin(), before.end(), o) == before.end() && stillHere(phantom) &&
                stillHere(o))
                phantom->GetPhantomListener()->OverlapStarted(phantom, o);
    }
}

void KitWorld::ReportBorder()
{
    // Only a change from inside to outside is reported, so a body that stays outside is reported
    // once until it comes back in.
    std::vector<KitBody*> left;
    for (KitBody* b : bodies) {
        if (b->IsFixed())
            continue;
        btVector3 min, max;
        b->GetNative()->getAabb(min, max);
        bool outside = false;
        // With the default extent of 1500, a box reaching x = 1500.2 is outside.
        for (int k = 0; k < 3; ++k)
            if (min[k] < -borderExtent || max[k] > borderExtent)
                outside = true;
        if (outside && !b->outsideBorder)
            left.push_back(b);
        // Flags are updated for every body before any listener runs.
        b->outsideBorder = outside;
    }
    if (borderListener)
        for (KitBody* b : left)
            if (KitBody::IsLive(b) && b->world == this)
                borderListener->BodyLeftBorder(b);
}

void KitWorld::ReportActivation()
{
    // Only bodies with activation listeners are tracked, and only they get wasActive updated. A
    // body that gains its first listener later compares against the value from AddBody or from
    // when it last had listeners.
    std::vector<KitBody*> changed;
    for (KitBody* b : bodies) {
        if (b->activationListeners.empty())
            continue;
        bool active = b->IsActive();
        if (active != b->wasActive)
            changed.push_back(b);
        b->wasActive = active;
    }
    for (KitBody* b : changed) {
        if (!KitBody::IsLive(b))
            continue;
        std::vector<KitActivationListener*> listeners = b->activationListeners;
        for (KitActivationListener* l : listeners) {
            // wasActive now holds the new state, which chooses the call.
            if (b->wasActive)
                l->BodyActivated(b);
            else
                l->BodyDeactivated(b);
        }
    }
}

void KitWorld::CastRay(const Vector3& from, const Vector3& to, KitRayCollector& collector)
{
    btVector3 a = ToKit(from);
    btVector3 b = ToKit(to);
    // A zero-length segment returns without touching the collector.
    if ((b - a).length2() <= 0.0f)
        return;
    BroadphaseRay ray(a, b, collector);
    // The broadphase visits every proxy whose box the segment crosses; any narrower test is left
    // to the collector.
    broadphase->rayTest(a, b, ray);
}

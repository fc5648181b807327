/*
 * Turns one body's contacts into COLLISION_WITH_OTHER_ENTITY script messages. The constructor
 * registers the listener on its body, and the listener deletes itself when that body is deleted.
 * Its destructor unregisters only from a body that is still live. ContactProcess screens each
 * event by point count, first normal, closing speed, a glass break check, owner entities and a
 * time throttle on a replaceable clock.
 */
#include "physics/world/havokCollisionListener.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitContactEvent.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsGlassHooks.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "script/Script.h"
#include "world/Entity.h"

#include <chrono>
#include <cmath>

namespace {

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

havokCollisionListener::Clock gClock = &SteadySeconds;

} // namespace

void havokCollisionListener::SetClock(Clock clock)
{
    // A null clock restores the steady clock, so Now never calls through null.
    gClock = clock ? clock : &SteadySeconds;
}

double havokCollisionListener::Now()
{
    return gClock();
}

havokCollisionListener::havokCollisionListener(KitBody* body_, float minInterval_, float minSpeed_, float glassMass_)
    : body(body_), minInterval(minInterval_), minSpeed(minSpeed_), glassMass(glassMass_)
{
    // Backdating by one interval lets the first qualifying contact report at once.
    lastReportTime = Now() - minInterval;
    isGlass = body && body->GetProperty(KIT_PROPERTY_GLASS) != 0 && body->GetProperty(KIT_PROPERTY_OWNER) != 0;
    if (body)
        body->AddCollisionListener(this);
}

havokCollisionListener::~havokCollisionListener()
{
    if (body && KitBody::IsLive(body))
        body->RemoveCollisionListener(this);
}

void havokCollisionListener::Release()
{
    delete this;
}

void havokCollisionListener::BodyDeleted(KitBody* deleted)
{
    if (deleted == body) {
        body = nullptr;
        // Clearing body first makes the destructor skip unregistering from the body being deleted.
        delete this;
    }
}

void havokCollisionListener::GetParameters(float& interval, float& speed, float& mass) const
{
    interval = static_cast<float>(minInterval);
    speed = static_cast<float>(minSpeed);
    mass = static_cast<float>(glassMass);
}

void havokCollisionListener::ContactProcess(const KitContactEvent& event)
{
    int n = event.pointCount;
    if (n == 0)
        return;
    // More than 210 points sets the flood flag and drops the event; the next event with 1 to 210
    // points clears the flag.
    if (n > 210) {
        rejectContacts = 1;
        return;
    }
    rejectContacts = 0;
    Vector3 p = event.points[0].position;
    Vector3 normal = event.points[0].normal;
    // Only the first point's normal x is checked: a NaN, or a magnitude above 1, drops the event.
    if (std::isnan(normal.x) || std::fabs(normal.x) > 1.0f)
        return;
    KitBody* other = event.body == body ? event.other : event.body;
    Entity* ourEntity = body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
    Entity* otherEntity = other->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
    Vector3 v = body->GetLinearVelocity();
    // Against fixed geometry the body's own velocity counts; otherwise the speed is relative to
    // the other body.
    if (!other->IsFixed())
        v = v - other->GetLinearVelocity();
    if (v.Length() < minSpeed)
        return;
    // A heavy enough hit breaks the pane (on the next glass tick) and is not
    // reported as a contact; a fixed pane leaves the simulation.
    if (isGlass && other->GetMass() > glassMass) {
        // Raising the threshold stops later hits from bodies of mass up to 10000 from queueing
        // more impacts on this pane.
        glassMass = 10000.0;
        PhysicsGlassHooks::GetInstance()->QueueImpact(body->GetPropertyPointer<Glass>(KIT_PROPERTY_GLASS), p, 3.0f,
                                                      other->GetLinearVelocity());
        if (body->IsFixed() && body->IsInWorld())
            body->GetWorld()->RemoveBody(body);
        return;
    }
    double now = Now();
    if (!ourEntity || !otherEntity)
        return;
    // With minInterval 0.5 and a report at 10.0, contacts before 10.5 are dropped, and dropped
    // contacts do not move lastReportTime.
    if (now - lastReportTime < minInterval)
        return;
    lastReportTime = now;
    PhysicsObjectHooks* objects = PhysicsObjectHooks::GetInstance();
    KitBody* objectBody = ourEntity->physicsObject ? objects->GetBody(ourEntity->physicsObject) : nullptr;
    // An entity whose physics object body is in the world reports only if that object has a
    // collision listener; otherwise only model entities report.
    bool mayReport = objectBody && objectBody->IsInWorld() ? objects->HasCollisionListener(ourEntity->physicsObject)
                                                           : ourEntity->type == ENTITY_MODEL;
    if (!mayReport)
        return;
    // The message may end in script code that deletes either body.
    gScript.SendGameMessage("COLLISION_WITH_OTHER_ENTITY", "%e,%f,%f,%f,%f,%f,%f,%e,%p,%p", ourEntity,
                            static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                            static_cast<double>(-normal.x), static_cast<double>(-normal.y),
                            static_cast<double>(-normal.z), otherEntity, static_cast<void*>(body),
                            static_cast<void*>(other));
}

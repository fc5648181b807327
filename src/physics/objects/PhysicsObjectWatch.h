#pragma once

class Entity;
class KitBody;
class PhysicsObject;
class World;

// A script message handler may delete entities and their objects: what a
// caller needs afterwards is noted before the message and found again after
// it, comparing addresses only (nothing noted is followed unless found).
class PhysicsObjectWatch {
public:
    PhysicsObjectWatch(Entity* entity, PhysicsObject* object);

    // The entity is still in its World's table (an entity outside the table
    // is not reachable by scripts and counts as alive).
    bool EntityAlive() const;
    // The entity is alive, still holds the object, and the object its body.
    bool ObjectAlive() const;

private:
    World* world;
    Entity* entity;
    int index;
    PhysicsObject* object;
    KitBody* body;
};

#pragma once

class Entity;

// The World's intrusive list of active entities: each entity holds its
// successor and the address of the pointer that points at it, so removal
// needs no search. Neither operation checks membership; the World does.
class ActiveList {
public:
    static void PushFront(Entity*& head, Entity* e);
    static void Remove(Entity* e);
};

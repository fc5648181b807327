/*
 * Links entities in and out of the list in constant time through each one's next pointer and back
 * link.
 */
#include "world/ActiveList.h"

#include "world/Entity.h"

void ActiveList::PushFront(Entity*& head, Entity* e) {
    if (head) {
        head->activeBackLink = &e->nextActive;
    }
    e->nextActive = head;
    e->activeBackLink = &head;
    head = e;
}

void ActiveList::Remove(Entity* e) {
    if (e->nextActive) {
        e->nextActive->activeBackLink = e->activeBackLink;
    }
    *e->activeBackLink = e->nextActive;
    e->nextActive = nullptr;
    e->activeBackLink = nullptr;
}

// The PLAYER recording entries' road to a player's controller.
#include "physics/links/PhysicsObjectScriptLink.h"

#include "physics/objects/PhysicsObject.h"
#include "physics/movement/PlayerController.h"

namespace {

PlayerController* RecordingController(PhysicsObject* o)
{
    // Recording needs player state. On any other object this yields null, so StartRecording and
    // TestMovement are simply not called.
    return o->playerState ? o->controller : nullptr;
}

} // namespace

void PhysicsObjectScriptLink::RecordMovement(PhysicsObject* o, const char* name)
{
    if (PlayerController* c = RecordingController(o))
        c->StartRecording(name);
}

void PhysicsObjectScriptLink::TestMovement(PhysicsObject* o, const char* name)
{
    if (PlayerController* c = RecordingController(o))
        c->TestMovement(name);
}

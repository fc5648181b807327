// ENTITY.PortalVisibilityTest: whether the renderer's camera sees the entity
// through the World's zones and portals. The server has no renderer and
// always answers false.
#include "bindings/EntityEntries.h"

#include "bindings/RendererCamera.h"
#include "bindings/ScriptLibraries.h"
#include "render/visibility/EntityVisibility.h"
#include "script/Script.h"
#include "world/Camera.h"
#include "world/Entity.h"

int EntityPortalVisibilityTest(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    const Camera* camera = RendererCamera();
    script.PushBool(e && camera && IsEntityVisible(*e, camera->GetPosition()));
    return 1;
}

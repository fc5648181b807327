#include "bindings/BindingFixture.h"

#include "render/Renderer.h"
#include "render/visibility/ZoneLevelFixture.h"
#include "world/Camera.h"
#include "world/Zone.h"

#include <string>

namespace {

// Two rooms along x joined by a doorway at x = 10 (y and z 2..8), and a
// client's renderer camera in the first room.
class EntityPortalVisibility : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        level.AddTwoRooms();
        camera.position = Vector3(2, 5, 5);
        renderer.SetCamera(&camera);
    }
    void TearDown() override
    {
        engine.renderer = nullptr;
        BindingFixture::TearDown();
    }

    // An entity index as script text; its box about the point, linked into
    // the second room.
    std::string InSecondRoom(const Vector3& p)
    {
        Entity* e = NewEntity();
        e->worldBox = AABB(p - Vector3(0.25f, 0.25f, 0.25f), p + Vector3(0.25f, 0.25f, 0.25f));
        world.zones[1]->AddEntity(e);
        return std::to_string(e->index);
    }

    ZoneLevel level{world};
    Renderer renderer;
    Camera camera;
};

TEST_F(EntityPortalVisibility, SeenFromTheCameraThroughTheDoorwayOnly)
{
    const std::string through = InSecondRoom(Vector3(15, 5, 5));
    const std::string walled = InSecondRoom(Vector3(12, 5, 9.5f));
    // The server has no renderer: false whatever the entity.
    EXPECT_EQ(Shown("ENTITY.PortalVisibilityTest(" + through + ")"), "false");
    engine.renderer = &renderer;
    EXPECT_EQ(Shown("ENTITY.PortalVisibilityTest(" + through + ")"), "true");
    EXPECT_EQ(Shown("ENTITY.PortalVisibilityTest(" + walled + ")"), "false");
    EXPECT_EQ(Shown("ENTITY.PortalVisibilityTest(999)"), "false");
    // Through the camera's eye: in the doorway's line it sees the corner.
    camera.position = Vector3(9.5f, 5, 7.5f);
    EXPECT_EQ(Shown("ENTITY.PortalVisibilityTest(" + walled + ")"), "true");
}

} // namespace

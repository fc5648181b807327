#include "bindings/ScriptBodies.h"
#include "bindings/ScriptPhysicsHooks.h"
#include "physics/links/ScriptPhysicsLink.h"
#include "script/Script.h"

#include "physics/PhysicsTestUtil.h"

#include <memory>

namespace {

// Hands argument 1 back through the road every body-taking entry uses.
int IsBodyArgument(lua_State* L)
{
    Script script(L, 0);
    script.PushBool(BodyArg(script, 1) != nullptr);
    return 1;
}

// Pushes the body the test offers.
void* gOfferedBody = nullptr;
int OfferBody(lua_State* L)
{
    Script script(L, 0);
    PushBody(script, gOfferedBody);
    return 1;
}

// Body handles that scripts hold and hand back are checked against the kit's
// live-body registry, through the link the program installs.
class ScriptBodyRegistry : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        ScriptPhysicsHooks::Set(ScriptPhysicsLink::Get());
        lua_register(gScript.GetState(), "IsBodyArgument", IsBodyArgument);
        lua_register(gScript.GetState(), "OfferBody", OfferBody);
    }
    void TearDown() override
    {
        gOfferedBody = nullptr;
        ScriptPhysicsHooks::Set(nullptr);
        ScriptedTest::TearDown();
    }
    std::string Shown(const char* chunk)
    {
        gScript.DoString("SHOWN = tostring(%s)", chunk);
        return gScript.GetGlobals().GetField("SHOWN").ToString();
    }
};

TEST_F(ScriptBodyRegistry, LiveBodiesPassForgedAndDeletedOnesAreNull)
{
    KitBodyInfo info;
    info.shape = KitShape::CreateBox(Vector3(1.0f, 1.0f, 1.0f));
    info.motionType = KIT_MOTION_DYNAMIC;
    std::unique_ptr<KitBody> body(new KitBody(info));
    gOfferedBody = body.get();
    gScript.DoString("Body = OfferBody() Copy = ToLightUD(ToNumber(Body))");
    EXPECT_EQ(Shown("type(Body)"), "userdata");
    EXPECT_EQ(Shown("IsBodyArgument(Body)"), "true");
    EXPECT_EQ(Shown("IsBodyArgument(Copy)"), "true"); // the number round trip keeps it whole
    EXPECT_EQ(Shown("IsBodyArgument(ToLightUD(12345))"), "false");
    EXPECT_EQ(Shown("IsBodyArgument(nil)"), "false");

    body.reset();
    EXPECT_EQ(Shown("IsBodyArgument(Body)"), "false"); // stale
    EXPECT_EQ(Shown("OfferBody()"), "nil");             // a dead body is never handed out
}

} // namespace

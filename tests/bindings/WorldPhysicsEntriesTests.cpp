/*
 * Checks the WORLD entries that reach the level's physics world through ScriptWorldPhysicsHooks,
 * after first checking that gLibWORLD keeps the order of kWorldOrder and holds each physics entry.
 * The fixture registers a LiveBody script function that pushes the address of gLiveBodyToken. It
 * gives that same address to OneLiveBody and RecordingWorldPhysics, along with the expected World.
 * Tests that call InstallFakes run against the recorder, which logs each call as a string and
 * answers from its fields, while the others run against the default hooks. Each test compares what
 * scripts see through Shown with the recorded strings.
 */
#include "bindings/BindingFixture.h"

#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptPhysicsObjectHooks.h"
#include "bindings/ScriptWorldPhysicsHooks.h"
#include "world/AntiPortal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The WORLD library's 76 entries in the order the scripts' table lists them.
const char* const kWorldOrder[] = {
    "LoadMap", "ApplyTweaks", "SetGamePaused", "IsGamePaused", "SetGameVisible", "LineTrace",
    "MultiplayerExplosion", "LineTraceHitPlayerBalls", "LineTraceFixedGeom", "LineTraceFirstHit",
    "HitPhysicObject", "AddEntity", "RemoveEntity", "Explosion2", "ExplosionUp", "ExplosionParabolic",
    "LateVBsBegin", "LateVBsEnd", "SetupFog", "SetupWater", "SetupSky", "LoadSky", "LoadLowQualitySky",
    "SetupSkyLayer", "InitSky", "AmbientColor", "GetAmbientColor", "EnableDeathZone", "SetFarClipDist",
    "SetInLoadingScreen", "IsPortalEnabled", "UseSwitchZones", "EnableOcclude", "EnablePortal",
    "IsAntiPortalEnabled", "EnableAntiPortal", "DeleteAntiPortal", "CreateEnabledAntiPortalFromClosedConvexMesh",
    "IsUnderwater", "MakeUnderwater", "SetDirLight", "UpdateAllEntities", "CheckStartGlass", "FlashSkyTexture",
    "SetDynamicSpecular", "SetWorldSpeed", "FindEntityByName", "EnumeratePortals", "EnumerateAntiPortals",
    "EnableGhostsFX", "EnableDemonFX", "EnableSuperDemonFX", "SetRenderTarget", "DemonFXParams", "BloomFXParams",
    "DemonFXWarp", "GetFrameCounter", "AdvanceFrameCounter", "SetMaxFPS", "SetPhysicsFPS", "EnableDrawMeshGroup",
    "SetTimeToDeleteMeshGroup", "SetCollisionGroupMeshGroup", "Release", "GetFileName", "Init", "SaveGame",
    "LoadGame", "SetDrawDynLights", "GetLastExplodedEntities", "SwitchToState", "EnableOccludeAntiPortals",
    "DeleteDelayedEntities", "DeleteDyingEntities", "FindEnvironmentAtPoint", "GetEntityList",
};

// The entries over the physics world and the World's switches.
const char* const kPhysicsEntries[] = {
    "LineTrace", "LineTraceHitPlayerBalls", "LineTraceFixedGeom", "LineTraceFirstHit", "HitPhysicObject",
    "CheckStartGlass", "Explosion2", "MultiplayerExplosion", "ExplosionUp", "ExplosionParabolic",
    "IsPortalEnabled", "EnablePortal", "IsAntiPortalEnabled", "EnableAntiPortal", "DeleteAntiPortal",
    "IsUnderwater", "MakeUnderwater", "EnableDrawMeshGroup", "SetTimeToDeleteMeshGroup",
    "SetCollisionGroupMeshGroup",
};

// Gives the name's position in kWorldOrder, or -1 when it is absent.
int OrderOf(const char* name)
{
    for (int i = 0; i < static_cast<int>(std::size(kWorldOrder)); i++)
        if (std::strcmp(kWorldOrder[i], name) == 0)
            return i;
    return -1;
}

TEST(WorldLibraryTable, EntriesKeepTheLibrarysOrderAndHoldThePhysicsEntries)
{
    int previous = -1;
    std::vector<std::string> names;
    for (const luaL_Reg* entry = gLibWORLD; entry->name; ++entry) {
        const int order = OrderOf(entry->name);
        // previous starts at -1, so an unknown name (-1) always fails. A repeated or earlier name
        // also fails, because positions must rise strictly: entries may be skipped but not
        // reordered.
        EXPECT_GT(order, previous) << entry->name << " is out of place or unknown";
        previous = order;
        names.push_back(entry->name);
    }
    // Whatever else the table leaves out, each physics entry must be in it.
    for (const char* name : kPhysicsEntries)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// The format attribute lets the compiler check each call's arguments against its format, and
// vsnprintf cuts the text at 255 characters.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// Formats a vector as x,y,z with %g, the same comma-joined form the tests compare.
std::string V(const Vector3& v)
{
    return Text("%g,%g,%g", v.x, v.y, v.z);
}

// Stands in for the level's physics world: records every call with its
// arguments, reports one hit for the traces and answers the queries as set.
class RecordingWorldPhysics : public ScriptWorldPhysicsHooks {
public:
    bool LineTrace(World* world, Trace kind, const Vector3& from, const Vector3& to, ScriptTraceHit& out) override
    {
        // The names are indexed by the Trace value as an int, so 0, 1 and 2 read nearest, balls
        // and fixed.
        static const char* const kinds[] = {"nearest", "balls", "fixed"};
        Record(world, Text("trace %s %s %s", kinds[static_cast<int>(kind)], V(from).c_str(), V(to).c_str()));
        // hit is copied out even on a miss; only the return value tells a miss.
        out = hit;
        return traceHits;
    }
    bool LineTraceFirstHit(World* world, const Vector3& from, const Vector3& to) override
    {
        Record(world, Text("first %s %s", V(from).c_str(), V(to).c_str()));
        return traceHits;
    }
    void HitPhysicObject(World* world, void* body, const Vector3& point, const Vector3& impulse) override
    {
        Record(world, Text("hit %s %s %s", Body(body), V(point).c_str(), V(impulse).c_str()));
    }
    bool CheckStartGlass(World* world, void* body, const Vector3& point, float range, const Vector3& push) override
    {
        Record(world, Text("glass %s %s %g %s", Body(body), V(point).c_str(), range, V(push).c_str()));
        return true;
    }
    void Explosion2(World* world, const Vector3& p, float strength, float radius, int owner, int user,
                    float damage) override
    {
        Record(world, Text("explosion2 %s %g %g %d %d %g", V(p).c_str(), strength, radius, owner, user, damage));
    }
    void MultiplayerExplosion(World* world, const Vector3& p, float strength, float radius, int owner, int user,
                              float damage, float up) override
    {
        Record(world, Text("multiplayer %s %g %g %d %d %g %g", V(p).c_str(), strength, radius, owner, user, damage,
                           up));
    }
    void ExplosionUp(World* world, const Vector3& c, float strength, float radius, float maxStrength,
                     float randomness) override
    {
        Record(world, Text("up %s %g %g %g %g", V(c).c_str(), strength, radius, maxStrength, randomness));
    }
    void ExplosionParabolic(World* world, const Vector3& c, float time, float radius, const Vector3& target) override
    {
        Record(world, Text("parabolic %s %g %g %s", V(c).c_str(), time, radius, V(target).c_str()));
    }
    bool IsUnderwater(World* world) override
    {
        Record(world, "underwater?");
        return underwater;
    }
    void MakeUnderwater(World* world, bool on) override
    {
        Record(world, Text("underwater %s", on ? "on" : "off"));
        underwater = on;
    }

    // Any pointer other than the registered live body is logged as other.
    const char* Body(void* body) const { return body == liveBody ? "live" : "other"; }
    void Record(World* world, const std::string& call)
    {
        // A call made for a World other than expectedWorld gets a suffix, so the exact string
        // compare fails.
        calls.push_back(world == expectedWorld ? call : call + " (another world)");
    }

    std::vector<std::string> calls;
    ScriptTraceHit hit;
    // traceHits and underwater set what the traces and IsUnderwater answer, while SetUp fills
    // liveBody and expectedWorld.
    bool traceHits = true;
    bool underwater = false;
    const void* liveBody = nullptr;
    const World* expectedWorld = nullptr;
};

// The live-body registry knows one body.
class OneLiveBody : public ScriptPhysicsHooks {
public:
    // Null is never live, even while live is still null.
    bool IsLiveBody(const void* body) override { return body && body == live; }
    const void* live = nullptr;
};

int gLiveBodyToken = 0;

// LiveBody(): the light userdata of the one live body.
int PushLiveBody(lua_State* L)
{
    // SetUp gives this same address to the live-body registry and to the recorder, so a body from
    // LiveBody() counts as live and logs as live.
    lua_pushlightuserdata(L, &gLiveBodyToken);
    return 1;
}

class WorldPhysicsEntries : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        // Registered before any test script runs, since the scripts call LiveBody() as an
        // argument.
        gScript.RegisterFunction("LiveBody", PushLiveBody);
        bodies.live = &gLiveBodyToken;
        physics.liveBody = &gLiveBodyToken;
        physics.expectedWorld = &world;
    }
    void TearDown() override
    {
        // Uninstalls the recorder before the fixture tears down, because the recorder is a member
        // that ends with this fixture.
        ScriptWorldPhysicsHooks::Set(nullptr);
        BindingFixture::TearDown();
    }
    void InstallFakes()
    {
        ScriptPhysicsHooks::Set(&bodies);
        ScriptWorldPhysicsHooks::Set(&physics);
    }

    RecordingWorldPhysics physics;
    OneLiveBody bodies;
};

// Without a physics world (the hooks' defaults, as before WORLD.Init or
// without a physics engine) every entry answers "nothing there".
TEST_F(WorldPhysicsEntries, WithoutAPhysicsWorldTracesMissAndBlastsDoNothing)
{
    struct Case {
        const char* call;
        const char* shown;
    };
    const Case cases[] = {
        {"WORLD.LineTrace(0, 10, 0, 0, -10, 0)", "false"},
        {"WORLD.LineTraceHitPlayerBalls(0, 10, 0, 0, -10, 0)", "false"},
        {"WORLD.LineTraceFixedGeom(0, 10, 0, 0, -10, 0)", "false"},
        {"WORLD.LineTraceFirstHit(0, 10, 0, 0, -10, 0)", "false"},
        {"WORLD.LineTrace()", "false"},
        {"WORLD.HitPhysicObject(LiveBody(), 0, 0, 0, 1, 1, 1)", ""},
        {"WORLD.CheckStartGlass(LiveBody(), 1, 2, 3)", "false"},
        {"WORLD.Explosion2(1, 2, 3, 100, 5)", ""},
        {"WORLD.MultiplayerExplosion(1, 2, 3, 100, 5, 1, 2, 3, 4)", ""},
        {"WORLD.ExplosionUp(1, 2, 3, 4, 5, 6, 7)", ""},
        {"WORLD.ExplosionParabolic(1, 2, 3, 1, 5, 7, 8, 9)", ""},
        {"WORLD.MakeUnderwater(true)", ""},
        {"WORLD.IsUnderwater()", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(c.call), c.shown) << c.call;
    // Repeated with the engine holding no World; the pointer is restored after each call so later
    // cases and teardown see it.
    for (const Case& c : cases) {
        engine.world = nullptr;
        EXPECT_EQ(Shown(c.call), c.shown) << c.call << " without a World";
        engine.world = &world;
    }
}

// Each entry hands its arguments, with the defaults for those left out, to
// its operation in order; dead and forged bodies never reach one.
TEST_F(WorldPhysicsEntries, ArgumentsAndDefaultsReachTheOperations)
{
    InstallFakes();
    // Left-out arguments default as the strings show: Explosion2 takes owner -1 with user and
    // damage 0, and MultiplayerExplosion takes 1 as its last value. ExplosionUp gets 0 for all
    // four numbers, and CheckStartGlass gets range 0.5 and push 0,0,0. A nil or forged body calls
    // nothing, and glass then answers false.
    struct Case {
        const char* call;
        const char* shown;
        const char* recorded;  // "" for no call
    };
    // The cases share one recorder in order, so the state set by MakeUnderwater(1) is what
    // IsUnderwater reads as true.
    const Case cases[] = {
        {"WORLD.Explosion2(1, 2, 3, 400, 6)", "", "explosion2 1,2,3 400 6 -1 0 0"},
        {"WORLD.Explosion2(1, 2, 3, 400, 6, 4, 77, 25.5)", "", "explosion2 1,2,3 400 6 4 77 25.5"},
        {"WORLD.Explosion2()", "", "explosion2 0,0,0 0 0 -1 0 0"},
        {"WORLD.MultiplayerExplosion(1, 2, 3, 400, 6)", "", "multiplayer 1,2,3 400 6 -1 0 0 1"},
        {"WORLD.MultiplayerExplosion(1, 2, 3, 400, 6, 2, 9, 50, 2.5)", "", "multiplayer 1,2,3 400 6 2 9 50 2.5"},
        {"WORLD.ExplosionUp(1, 2, 3, 4, 5, 6, 7)", "", "up 1,2,3 4 5 6 7"},
        {"WORLD.ExplosionUp(1, 2, 3)", "", "up 1,2,3 0 0 0 0"},
        {"WORLD.ExplosionParabolic(1, 2, 3, 4, 5, 6, 7, 8)", "", "parabolic 1,2,3 4 5 6,7,8"},
        {"WORLD.HitPhysicObject(LiveBody(), 1, 2, 3, 4, 5, 6)", "", "hit live 1,2,3 4,5,6"},
        {"WORLD.HitPhysicObject(nil, 1, 2, 3, 4, 5, 6)", "", ""},
        {"WORLD.HitPhysicObject(ToLightUD(4096), 1, 2, 3, 4, 5, 6)", "", ""},
        {"WORLD.CheckStartGlass(LiveBody(), 1, 2, 3)", "true", "glass live 1,2,3 0.5 0,0,0"},
        {"WORLD.CheckStartGlass(LiveBody(), 1, 2, 3, 2, 4, 5, 6)", "true", "glass live 1,2,3 2 4,5,6"},
        {"WORLD.CheckStartGlass(nil, 1, 2, 3)", "false", ""},
        {"WORLD.CheckStartGlass(ToLightUD(4096), 1, 2, 3)", "false", ""},
        {"WORLD.MakeUnderwater()", "", "underwater off"},
        {"WORLD.MakeUnderwater(1)", "", "underwater on"},
        {"WORLD.IsUnderwater()", "true", "underwater?"},
        {"WORLD.LineTraceFirstHit(1, 2, 3, 4, 5, 6)", "true", "first 1,2,3 4,5,6"},
    };
    for (const Case& c : cases) {
        physics.calls.clear();
        EXPECT_EQ(Shown(c.call), c.shown) << c.call;
        // Only the last call is compared, and the size check below makes sure there was at most
        // one.
        const std::string recorded = physics.calls.empty() ? "" : physics.calls.back();
        EXPECT_EQ(recorded, c.recorded) << c.call;
        EXPECT_LE(physics.calls.size(), 1u) << c.call;
    }
}

// A trace that hits gives true and nine values: distance, point, normal,
// the body handle and the owner's index (nil without an owning entity, and
// nil as the body when the body is not a live one); a miss gives false alone.
TEST_F(WorldPhysicsEntries, TracesGiveTenResultsOnAHitAndOneOnAMiss)
{
    InstallFakes();
    Entity* owner = NewEntity();
    // One hit with a known distance, point and normal, the live body and an owning entity.
    physics.hit.distance = 2.5f;
    physics.hit.point = Vector3(1, 2, 3);
    physics.hit.normal = Vector3(0, 1, 0);
    physics.hit.body = &gLiveBodyToken;
    physics.hit.owner = owner;
    // Pack keeps the results in RESULTS and their count from select('#'), which also counts
    // trailing nils.
    Run("local function Pack(...) return {...}, select('#', ...) end "
        "function Trace(entry) RESULTS, COUNT = Pack(WORLD[entry](1, 5, 1, 1, -5, 1)) end");
    const std::string ownerIndex = std::to_string(owner->index);
    struct Case {
        const char* entry;
        const char* kind;
    };
    const Case cases[] = {{"LineTrace", "nearest"}, {"LineTraceHitPlayerBalls", "balls"}, {"LineTraceFixedGeom", "fixed"}};
    for (const Case& c : cases) {
        physics.calls.clear();
        gScript.DoString("Trace('%s')", c.entry);
        ASSERT_EQ(physics.calls.size(), 1u) << c.entry;
        EXPECT_EQ(physics.calls[0], Text("trace %s 1,5,1 1,-5,1", c.kind));
        EXPECT_TRUE(Eval("COUNT == 10 and RESULTS[1] == true")) << c.entry;
        // Results 2 to 8 are the distance 2.5, the point 1,2,3 and the normal 0,1,0.
        EXPECT_EQ(Shown("unpack(RESULTS, 2, 8)"), "2.5,1,2,3,0,1,0") << c.entry;
        EXPECT_TRUE(Eval("RESULTS[9] == LiveBody()")) << c.entry;
        EXPECT_EQ(Shown("RESULTS[10]"), ownerIndex) << c.entry;
    }

    // No owning entity, and a body that is no longer live.
    int deadBody = 0;
    // With no owner and a body the registry does not know, the last two results are nil but still
    // counted, ten in all.
    physics.hit.owner = nullptr;
    physics.hit.body = &deadBody;
    EXPECT_TRUE(Eval("select('#', WORLD.LineTrace()) == 10"));
    EXPECT_EQ(Shown("WORLD.LineTrace()"), "true,2.5,1,2,3,0,1,0,nil,nil");

    // On a miss each trace and LineTraceFirstHit give false alone.
    physics.traceHits = false;
    for (const Case& c : cases)
        EXPECT_EQ(Shown(Text("WORLD.%s(1, 5, 1, 1, -5, 1)", c.entry)), "false") << c.entry;
    EXPECT_EQ(Shown("WORLD.LineTraceFirstHit(1, 5, 1, 1, -5, 1)"), "false");
}

// Anti-portals by name; the empty name names none, so its queries answer
// false where the World answers "enabled" for an unknown name.
TEST_F(WorldPhysicsEntries, AntiPortalsSwitchByNameAndTheEmptyNameMatchesNothing)
{
    AntiPortal* pillar = new AntiPortal();
    pillar->name = String("pillar_antyp");
    world.antiPortals.Push(pillar);

    // A new anti-portal reads enabled; EnableAntiPortal with a name and no flag disables it, and
    // true enables it again.
    EXPECT_EQ(Shown("WORLD.IsAntiPortalEnabled('pillar_antyp')"), "true");
    Run("WORLD.EnableAntiPortal('pillar_antyp')");
    EXPECT_TRUE(pillar->disabled);
    EXPECT_EQ(Shown("WORLD.IsAntiPortalEnabled('pillar_antyp')"), "false");
    Run("WORLD.EnableAntiPortal('pillar_antyp', true)");
    EXPECT_EQ(Shown("WORLD.IsAntiPortalEnabled('pillar_antyp')"), "true");

    EXPECT_EQ(Shown("WORLD.IsAntiPortalEnabled('no_such_antyp')"), "true");
    EXPECT_EQ(Shown("WORLD.IsAntiPortalEnabled('')"), "false");
    EXPECT_EQ(Shown("WORLD.IsAntiPortalEnabled()"), "false");
    EXPECT_EQ(Shown("WORLD.IsPortalEnabled('')"), "false");
    // Switches and deletes with the empty name change nothing: the pillar stays enabled and
    // listed.
    Run("WORLD.EnableAntiPortal('', false) WORLD.DeleteAntiPortal('') WORLD.EnablePortal('', false)");
    EXPECT_FALSE(pillar->disabled);
    ASSERT_EQ(world.antiPortals.Count(), 1);

    Run("WORLD.DeleteAntiPortal('pillar_antyp')");
    EXPECT_EQ(world.antiPortals.Count(), 0);

    // With no World the queries read false and the switches must pass without effect; the pointer
    // is restored before teardown.
    engine.world = nullptr;
    EXPECT_EQ(Shown("WORLD.IsAntiPortalEnabled('pillar_antyp')"), "false");
    EXPECT_EQ(Shown("WORLD.IsPortalEnabled('door_portal')"), "false");
    Run("WORLD.EnablePortal('door_portal') WORLD.EnableDrawMeshGroup(3) WORLD.SetTimeToDeleteMeshGroup(3) "
        "WORLD.SetCollisionGroupMeshGroup(3, 5)");
    engine.world = &world;
}

} // namespace

// World-level reading: the header, subspaces, geometry blocks, display
// worlds, marker lists, gravity checks and the version gates.
#include "HkeImportRun.h"
#include "SceneBlocks.h"

#include "physics/kit/KitBody.h"
#include "physics/import/HkeAction.h"
#include "physics/import/HkeFilters.h"
#include "physics/import/HkeGeometry.h"
#include "physics/import/HkeMarkerList.h"
#include "physics/import/HkePrimitive.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeSubspace.h"

#include <cmath>

namespace {

// Builds a scene body holding a single primitive named after the body plus "_ball". The collision
// mask defaults to 1; VersionGates passes 4 so that a read mask can be told apart from the 0 seen
// before version 1350.
SceneBody SphereBody(const std::string& name, float mass, uint32_t mask = 1)
{
    SceneBody b;
    b.name = name;
    ScenePrimitive p;
    p.name = name + "_ball";
    p.mass = mass;
    p.collisionMask = mask;
    b.primitives.push_back(p);
    return b;
}

} // namespace

// The bool parameter picks the encoding that SceneWriter writes and EncodingName labels. From the
// message check in UnknownGeometryTypeIsSkippedToItsEnd, true is the binary form, whose keywords
// carry no text.
class HkeWorldImport : public testing::TestWithParam<bool> {};

// A world with no blocks leaves the result false, reports nothing and prints nothing. It keeps the
// name and scale from the header and has no subspace. Asking for body 0 gives null rather than
// failing.
TEST_P(HkeWorldImport, HeaderOnlyGivesAnEmptyWorld)
{
    SceneWriter w(GetParam(), 1370);
    WriteWorldBegin(w, "empty", 2.5f);
    WriteWorldEnd(w);
    HkeImportRun run(w.Bytes());
    EXPECT_FALSE(run.result);
    EXPECT_TRUE(run.Messages().empty());
    EXPECT_STREQ(run.world->GetName(), "empty");
    EXPECT_EQ(run.world->GetWorldScale(), 2.5f);
    EXPECT_EQ(run.world->GetSubspace(), nullptr);
    EXPECT_EQ(run.world->GetRigidBodyCount(), 0);
    EXPECT_EQ(run.world->GetRigidBody(0), nullptr);
    EXPECT_EQ(run.printed, "");
}

// Bodies are numbered across collections in write order: a and b come from the first collection
// and c from the second, so c is index 2. Indices -1 and 3 both fall outside and give null.
TEST_P(HkeWorldImport, BodyAccessorsCountAcrossCollections)
{
    SceneWriter w(GetParam(), 1370);
    WriteWorldBegin(w, "w");
    WriteSubspaceBegin(w, SceneSubspace());
    SceneCollection first, second;
    first.name = "first";
    first.bodies = {SphereBody("a", 1), SphereBody("b", 1)};
    second.name = "second";
    second.bodies = {SphereBody("c", 0)};
    WriteCollection(w, first);
    WriteCollection(w, second);
    WriteSolverBegin(w, "solver");
    WriteSolverEnd(w);
    WriteSubspaceEnd(w);
    WriteWorldEnd(w);
    HkeImportRun run(w.Bytes());
    ASSERT_EQ(run.world->GetRigidBodyCount(), 3);
    EXPECT_STREQ(run.world->GetRigidBody(2)->GetName(), "c");
    EXPECT_EQ(run.world->GetRigidBody(-1), nullptr);
    EXPECT_EQ(run.world->GetRigidBody(3), nullptr);
    EXPECT_EQ(run.kit->GetBodies().size(), 3u);
    // The solver is an action holding no constraints.
    EXPECT_EQ(run.world->GetActionCount(), 1);
    // The action's type is matched by the solver's type name, not by the "solver" name written for
    // it.
    EXPECT_TRUE(run.world->GetAction(0)->IsType("FastConstraintSolver"));
    EXPECT_EQ(run.world->GetConstraintCount(), 0);
    EXPECT_TRUE(run.Messages().empty());
    // Name lookup: exact, or the query lowered.
    HkeSubspace* s = run.world->GetSubspace();
    // "A" finds body "a" only through the lowered query. An unknown name gives null.
    EXPECT_EQ(s->FindRigidBody("A"), run.world->GetRigidBody(0));
    EXPECT_EQ(s->FindRigidBody("b"), run.world->GetRigidBody(1));
    EXPECT_EQ(s->FindRigidBody("d"), nullptr);
}

// Both subspaces hold a body named "a". Only the first subspace is read, so the count stays 1, and
// skipping the second is reported along with the lines/bytes jump.
TEST_P(HkeWorldImport, SecondSubspaceIsReportedAndSkipped)
{
    SceneWriter w(GetParam(), 1370);
    WriteWorldBegin(w, "w");
    SceneCollection c;
    c.bodies = {SphereBody("a", 1)};
    for (int i = 0; i < 2; ++i) {
        WriteSubspaceBegin(w, SceneSubspace());
        WriteCollection(w, c);
        WriteSubspaceEnd(w);
    }
    WriteWorldEnd(w);
    HkeImportRun run(w.Bytes());
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.world->GetRigidBodyCount(), 1);
    EXPECT_TRUE(run.Reported("Havok 2 does not support multiple subspaces, extra subspaces ignored."));
    EXPECT_TRUE(run.Reported("lines/bytes jumped"));
}

// The unknown block carries a name and an int before END_GEOMETRY. The skip must stop at that
// keyword, or the box after it would be lost. The box keeps all 8 corners.
TEST_P(HkeWorldImport, UnknownGeometryTypeIsSkippedToItsEnd)
{
    SceneWriter w(GetParam(), 1370);
    WriteWorldBegin(w, "w");
    w.Keyword("BEGIN_GEOMETRY").Keyword("Procedural").String("p").Int(3).Keyword("END_GEOMETRY");
    WriteGeometry(w, BoxGeometry("box", {0, 0, 0}, {1, 1, 1}));
    WriteWorldEnd(w);
    HkeImportRun run(w.Bytes());
    // Binary keywords carry no text for the message.
    EXPECT_TRUE(run.Reported(GetParam() ? "Geometry type:  unknown or unsupported in Havok 2."
                                        : "Geometry type: Procedural unknown or unsupported in Havok 2."));
    ASSERT_EQ(run.world->GetGeometryCount(), 1);
    ASSERT_NE(run.world->FindGeometry("box"), nullptr);
    EXPECT_EQ(run.world->FindGeometry("box")->GetMesh()->vertices.size(), 8u);
}

// A geometry written with no vertices or indices still gets a mesh, with zero triangles, rather
// than none.
TEST_P(HkeWorldImport, InlineGeometryKeepsVerticesAndTriangles)
{
    SceneWriter w(GetParam(), 1370);
    WriteWorldBegin(w, "w");
    SceneGeometry g;
    g.name = "g";
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.indices = {0, 1, 2};
    WriteGeometry(w, g);
    SceneGeometry empty;
    empty.name = "empty";
    WriteGeometry(w, empty);
    WriteWorldEnd(w);
    HkeImportRun run(w.Bytes());
    EXPECT_TRUE(run.Messages().empty());
    const HkeMesh* mesh = run.world->FindGeometry("g")->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertices[1], Vector3(1, 0, 0));
    EXPECT_EQ(mesh->indices, (std::vector<int32_t>{0, 1, 2}));
    ASSERT_NE(run.world->FindGeometry("empty")->GetMesh(), nullptr);
    EXPECT_EQ(run.world->FindGeometry("empty")->GetMesh()->GetTriangleCount(), 0);
}

// Counts that do not fit the input and indices past the vertices leave the
// geometry without a mesh; reading goes on after its END_GEOMETRY.
TEST_P(HkeWorldImport, UnfitGeometryCountsGiveNoMesh)
{
    // One malformed inline geometry: the vertex count, the triangle count, and the last index of
    // the single triangle written.
    struct Case {
        const char* label;
        int32_t vertices;
        int32_t triangles;
        int32_t index;
    };
    // 0x7FFFFFFF is the largest int32. 0x20000000 triangles would need 0x60000000 indices, where
    // only three ints follow.
    const Case cases[] = {
        {"negative vertex count", -1, 1, 0},
        {"vertex count past the input", 0x7FFFFFFF, 1, 0},
        {"negative triangle count", 3, -5, 0},
        {"triangle count past the input", 3, 0x20000000, 0},
        {"index past the vertices", 3, 1, 3},
        {"negative index", 3, 1, -1},
    };
    for (const Case& c : cases) {
        SceneWriter w(GetParam(), 1370);
        WriteWorldBegin(w, "w");
        // Exactly three vertices, (0,0,0) (1,0,0) (2,0,0), are written whatever the count says.
        // That makes only indices 0 to 2 valid, so index 3 is one past the end.
        w.Keyword("BEGIN_GEOMETRY").Keyword("Inline").String("bad").Int(c.vertices);
        for (int i = 0; i < 3; ++i)
            w.Vector(float(i), 0, 0);
        w.Int(c.triangles).Int(0).Int(1).Int(c.index).Keyword("END_GEOMETRY");
        // The well-formed box after the bad block shows that reading resumes after the bad block's
        // END_GEOMETRY.
        WriteGeometry(w, BoxGeometry("good", {0, 0, 0}, {1, 1, 1}));
        WriteWorldEnd(w);
        HkeImportRun run(w.Bytes());
        SCOPED_TRACE(c.label);
        ASSERT_NE(run.world->FindGeometry("bad"), nullptr);
        EXPECT_EQ(run.world->FindGeometry("bad")->GetMesh(), nullptr);
        ASSERT_NE(run.world->FindGeometry("good"), nullptr);
        EXPECT_NE(run.world->FindGeometry("good")->GetMesh(), nullptr);
    }
}

// The display world is ignored with a single report. The first message is not checked here; the
// report is the second, indented by three spaces. The box after the second END_DISPLAY_WORLD must
// still be read.
TEST_P(HkeWorldImport, DisplayWorldIsReportedOnceAndSkipped)
{
    SceneWriter w(GetParam(), 1370);
    WriteWorldBegin(w, "w");
    // A stray END_DISPLAY_WORLD followed by no world keyword: the skip goes
    // on to the next one.
    w.Keyword("BEGIN_DISPLAY_WORLD").String("d").Keyword("END_DISPLAY_WORLD").Keyword("BEGIN_PLANE");
    w.Keyword("END_DISPLAY_WORLD");
    WriteGeometry(w, BoxGeometry("box", {0, 0, 0}, {1, 1, 1}));
    WriteWorldEnd(w);
    HkeImportRun run(w.Bytes());
    ASSERT_EQ(run.Messages().size(), 2u);
    EXPECT_EQ(run.Messages()[1], "   Havok 2 hke import does not support display worlds. Display world ignored.");
    EXPECT_EQ(run.world->GetGeometryCount(), 1);
}

// The input stops right after the opener, with no end keyword. The import must still unwind its
// error context to depth -1 and add no bodies.
TEST_P(HkeWorldImport, InputEndingInADisplayWorldOrSubspaceEndsTheImport)
{
    for (const char* opener : {"BEGIN_DISPLAY_WORLD", "BEGIN_SUBSPACE"}) {
        SceneWriter w(GetParam(), 1370);
        WriteWorldBegin(w, "w");
        // A subspace opener carries the subspace's fields, so it goes through WriteSubspaceBegin;
        // the display world needs only its name.
        if (std::string(opener) == "BEGIN_SUBSPACE")
            WriteSubspaceBegin(w, SceneSubspace());
        else
            w.Keyword(opener).String("d");
        HkeImportRun run(w.Bytes());
        SCOPED_TRACE(opener);
        EXPECT_EQ(run.context.GetDepth(), -1);
        EXPECT_EQ(run.world->GetRigidBodyCount(), 0);
    }
}

// The rotation is a quarter turn about z, so the x axis (1,0,0) turns into (0,1,0), which the
// near-checks below confirm. A list with no markers still counts as a list.
TEST_P(HkeWorldImport, MarkerListsKeepTheirFrames)
{
    SceneWriter w(GetParam(), 1370);
    WriteWorldBegin(w, "w");
    w.Keyword("BEGIN_MARKER_LIST").String("spots");
    w.Keyword("BEGIN_MARKER").String("spawn").Keyword("TRANSLATION").Vector(1, 2, 3);
    w.Keyword("ROTATION").Rotation(3.14159265f / 2, 0, 0, 1).Keyword("END_MARKER");
    w.Keyword("END_MARKER_LIST");
    w.Keyword("BEGIN_MARKER_LIST").String("none").Keyword("END_MARKER_LIST");
    WriteWorldEnd(w);
    HkeImportRun run(w.Bytes());
    ASSERT_EQ(run.world->GetMarkerListCount(), 2);
    EXPECT_EQ(run.world->GetMarkerList(1)->GetMarkerCount(), 0);
    HkeMarker* m = run.world->FindMarker("spawn");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetTransform().t, Vector3(1, 2, 3));
    Vector3 x = m->GetTransform().Rotate(Vector3(1, 0, 0));
    EXPECT_NEAR(x.x, 0.0f, 1e-6f);
    EXPECT_NEAR(x.y, 1.0f, 1e-6f);
    EXPECT_EQ(run.printed, "");
}

// The marker list is never closed. Its reading stops at the first END_WORLD, printing the message,
// and that keyword is not consumed as the world's end. The geometry after it is read, and the
// second END_WORLD closes the world.
TEST_P(HkeWorldImport, MarkerListEndedByEndWorldIsPrinted)
{
    SceneWriter w(GetParam(), 1370);
    WriteWorldBegin(w, "w");
    w.Keyword("BEGIN_MARKER_LIST").String("spots");
    WriteWorldEnd(w);
    WriteGeometry(w, BoxGeometry("after", {0, 0, 0}, {1, 1, 1}));
    WriteWorldEnd(w);
    HkeImportRun run(w.Bytes());
    EXPECT_EQ(run.printed, "Unexpected token. END_MARKER_LIST was expected\n");
    // The world reads on after the keyword the list stopped at.
    EXPECT_NE(run.world->FindGeometry("after"), nullptr);
}

// BEGIN_PLANE has no meaning at world level. The import stops there and keeps the geometry read
// before it, never reads the one after it, and still unwinds the context to -1.
TEST_P(HkeWorldImport, UnexpectedWorldKeywordEndsTheImportKeepingWhatWasRead)
{
    SceneWriter w(GetParam(), 1370);
    WriteWorldBegin(w, "w");
    WriteGeometry(w, BoxGeometry("kept", {0, 0, 0}, {1, 1, 1}));
    w.Keyword("BEGIN_PLANE");
    WriteGeometry(w, BoxGeometry("unread", {0, 0, 0}, {1, 1, 1}));
    WriteWorldEnd(w);
    HkeImportRun run(w.Bytes());
    EXPECT_EQ(run.printed, "Unexpected token importing world\n");
    EXPECT_NE(run.world->FindGeometry("kept"), nullptr);
    EXPECT_EQ(run.world->FindGeometry("unread"), nullptr);
    EXPECT_EQ(run.context.GetDepth(), -1);
}

// The cases place the low report between strengths 3 and 4 and the high one between 20 and 30. The
// 20 case lies along x, so only the strength counts, not the direction. The kit receives the
// gravity whether or not it is reported.
TEST_P(HkeWorldImport, GravityStrengthChecks)
{
    struct Case {
        SceneVec gravity;
        const char* report; // null: nothing reported
    };
    const Case cases[] = {
        {{0, 0, -9.81f}, nullptr},
        {{0, 0, -3}, "Gravity strength seems too low - at least for real world"},
        {{0, -30, 0}, "Gravity strength seems too high -at least for real world"},
        {{0, 0, -4}, nullptr},
        {{20, 0, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SceneWriter w(GetParam(), 1370);
        WriteWorldBegin(w, "w");
        SceneSubspace s;
        s.gravity = c.gravity;
        WriteSubspaceBegin(w, s);
        WriteSubspaceEnd(w);
        WriteWorldEnd(w);
        HkeImportRun run(w.Bytes());
        SCOPED_TRACE(c.report ? c.report : "nothing");
        if (c.report) {
            // Only one report is expected per case; it is the second message, indented by three
            // spaces.
            ASSERT_EQ(run.Messages().size(), 2u);
            EXPECT_EQ(run.Messages()[1], std::string("   ") + c.report);
        } else {
            EXPECT_TRUE(run.Messages().empty());
        }
        EXPECT_EQ(run.kit->GetGravity(), Vector3(c.gravity.x, c.gravity.y, c.gravity.z));
    }
}

// Optional fields follow the file's VERSION: each version on both sides of
// a gate reads cleanly and gives the field's value, or its default.
TEST_P(HkeWorldImport, VersionGates)
{
    // The versions pair up on either side of two gates, 1339/1340 and 1349/1350. Each version must
    // read the deactivator, the masks and the spring without a message or a printed line.
    for (int version : {1339, 1340, 1349, 1350}) {
        SceneWriter w(GetParam(), version);
        WriteWorldBegin(w, "w");
        SceneSubspace s;
        s.hasDeactivator = true;
        WriteSubspaceBegin(w, s);
        SceneCollection c;
        c.bodies = {SphereBody("a", 1, 4), SphereBody("b", 1, 4)};
        WriteCollection(w, c);
        SceneSpring spring;
        spring.bodyA = "a";
        // From 1350 the spring names only body a. Before that it names both, since a single-bodied
        // spring is not readable there.
        spring.bodyB = version > 1349 ? "" : "b"; // one body only from 1350
        spring.pointB = {0, 0, 7};
        WriteSpring(w, spring);
        WriteSubspaceEnd(w);
        WriteWorldEnd(w);
        HkeImportRun run(w.Bytes());
        SCOPED_TRACE(version);
        EXPECT_EQ(run.printed, "");
        EXPECT_TRUE(run.Messages().empty());
        ASSERT_EQ(run.world->GetRigidBodyCount(), 2);
        // The mask of 4 written for each primitive reaches the kit body's filter info only from
        // 1350; earlier versions give 0.
        EXPECT_EQ(run.world->GetRigidBody(0)->GetKitBody()->GetFilterInfo(), version > 1349 ? 4u : 0u);
        ASSERT_EQ(run.world->GetActionCount(), 1);
        HkeAction* a = run.world->GetAction(0);
        ASSERT_NE(a->GetKitAction(), nullptr);
        EXPECT_EQ(a->GetRecord().bodyB, version > 1349 ? nullptr : run.world->GetRigidBody(1)->GetKitBody());
        // A single-bodied spring's second point is a world point.
        EXPECT_EQ(a->GetRecord().pivotB, Vector3(0, 0, 7));
        // The expected strength is 50 in every version.
        EXPECT_EQ(a->GetRecord().strength, 50.0f);
    }
}

// (a,b) and (b,a) name the same pair, and the pair naming the unknown "ghost" is reported and
// dropped, which leaves one pair. The rows show that groups count from 1 and each row is a bit
// mask. Enabling groups 1 and 2 sets bit 1 (value 2) in row 0 and bit 0 (value 1) in row 1.
TEST_P(HkeWorldImport, CollectionPairsAndEnabledGroups)
{
    SceneWriter w(GetParam(), 1370);
    WriteWorldBegin(w, "w");
    WriteSubspaceBegin(w, SceneSubspace());
    SceneCollection c;
    c.bodies = {SphereBody("a", 1), SphereBody("b", 1)};
    c.noCollision = {{"a", "b"}, {"b", "a"}, {"a", "ghost"}};
    WriteCollection(w, c);
    w.Keyword("BEGIN_ENABLED_COLLISION_GROUPS").String("groups");
    w.Keyword("COLLISIONS_ENABLED").Keyword("GROUP").Unsigned(1).Keyword("GROUP").Unsigned(2);
    w.Keyword("COLLISIONS_ENABLED").Keyword("GROUP").Unsigned(32).Keyword("GROUP").Unsigned(4);
    w.Keyword("COLLISIONS_ENABLED").Keyword("GROUP").Unsigned(0).Keyword("GROUP").Unsigned(8);
    w.Keyword("END_ENABLED_COLLISION_GROUPS");
    WriteSubspaceEnd(w);
    WriteWorldEnd(w);
    HkeImportRun run(w.Bytes());
    EXPECT_EQ(run.world->GetPairFilter().GetPairCount(), 1);
    EXPECT_TRUE(run.Reported("Unknown rigidbody: ghost in disabled collision pair."));
    EXPECT_TRUE(run.Reported("You are enabling collisions for group 32 on import."));
    const HkeGroupFilter& g = run.world->GetGroupFilter();
    EXPECT_EQ(g.GetRow(0), 2u);
    EXPECT_EQ(g.GetRow(1), 1u);
    // The entry with 32 was not entered, nor the one with 0.
    EXPECT_EQ(g.GetRow(5), 0u);
    EXPECT_EQ(g.GetRow(2), 0u);
    EXPECT_EQ(g.GetRow(3), 0u);
    // Taking a body out of the world drops its pairs.
    run.kit->RemoveBody(run.world->GetRigidBody(0)->GetKitBody());
    EXPECT_EQ(run.world->GetPairFilter().GetPairCount(), 0);
}

// Each older or unsupported block is reported and skipped to its end: the pairwise NO_COLLISION,
// the old disabled list, the deflector, the phantom collection and the Drag action. None of them
// forces the recovery path, so body a after them is still read.
TEST_P(HkeWorldImport, OlderBlocksAreReportedAndPassedOver)
{
    SceneWriter w(GetParam(), 1370);
    WriteWorldBegin(w, "w");
    WriteSubspaceBegin(w, SceneSubspace());
    w.Keyword("NO_COLLISION").String("x").String("y");
    w.Keyword("BEGIN_DISABLED_COLLISIONS_LIST").Int(1).PlainKeyword("END_DISABLED_COLLISIONS_LIST");
    w.Keyword("BEGIN_DEFLECTOR").Int(1).Keyword("END_DEFLECTOR");
    w.Keyword("BEGIN_COLLECTION").Keyword("PhantomCollection").Int(5).Keyword("END_COLLECTION");
    w.Keyword("BEGIN_ACTION").Keyword("Drag").Float(1.0f).Keyword("END_ACTION");
    SceneCollection c;
    c.bodies = {SphereBody("a", 1)};
    WriteCollection(w, c);
    WriteSubspaceEnd(w);
    WriteWorldEnd(w);
    HkeImportRun run(w.Bytes());
    for (const char* m : {"External pairwise collision disabling ignored on import.",
                          "Havok 1 disabled collision list ignored on import",
                          "Fast Deformable import not supported and ignored.",
                          "unrecognised and ignored on import.",
                          "ACTION: Drag action not supported in Havok 2 and ignored on import.",
                          "ACTION not imported."})
        EXPECT_TRUE(run.Reported(m)) << m;
    EXPECT_FALSE(run.Reported("Couldn't recover"));
    EXPECT_EQ(run.world->GetRigidBodyCount(), 1);
    EXPECT_EQ(run.world->GetActionCount(), 0);
}

// Importing the same bytes into the same world a second time must leave 2 bodies in both the
// import world and the kit, not 4. The second import takes the first one's bodies out.
TEST_P(HkeWorldImport, ImportingAgainReplacesTheFirstImport)
{
    SceneCollection c;
    c.bodies = {SphereBody("a", 1), SphereBody("b", 1)};
    std::vector<uint8_t> bytes = WriteScene(GetParam(), 1370, {}, c);
    HkeImportRun run(bytes);
    KitInputStream again(bytes.data(), bytes.size());
    HkeTokenizer tokenizer(again);
    run.world->Import(tokenizer, run.context);
    EXPECT_EQ(run.world->GetRigidBodyCount(), 2);
    EXPECT_EQ(run.kit->GetBodies().size(), 2u);
}

// Every test runs once per encoding, named by EncodingName.
INSTANTIATE_TEST_SUITE_P(BothEncodings, HkeWorldImport, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return EncodingName(info.param); });

/*
 * Tests how glass panes are cut into fragments and how those fragments are saved and loaded.
 * Preparation under a seeded rand must repeat cut for cut and name each piece. A heavy falling
 * body must break a pane through its collision listener. A saved section with n+1 fragment entries
 * must load back to the same state, and damaged sections must be refused. A replayed cut that no
 * longer divides is replaced or abandoned, and a pane whose own mesh is gone must not reach it.
 * The shared fixture supplies twin panes, Save/Load through byte buffers and CutCountAt for
 * section offsets.
 */
#include "GlassSectionWriter.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/HavokWorld.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class GlassFragmentsTest : public GlassSectionTest {
protected:
    // Sums the areas of the mesh's index triples, each half the length of the cross product of two
    // edges. For example, (0,0,0), (1,0,0), (0,0,1) gives a cross length of 1 and an area of 0.5.
    static float Area(const WorldMesh& m)
    {
        float area = 0.0f;
        // i + 2 < Count stops before a trailing partial triple, so leftover indices add nothing.
        for (int i = 0; i + 2 < m.indices.Count(); i += 3) {
            Vector3 a = m.VertexPosition(m.indices[i]), b = m.VertexPosition(m.indices[i + 1]),
                    c = m.VertexPosition(m.indices[i + 2]);
            area += Vector3::Cross(b - a, c - a).Length() * 0.5f;
        }
        return area;
    }
};

} // namespace

TEST_F(GlassFragmentsTest, PreparationRepeatsUnderASeededRandAndNamesThePieces)
{
    auto [a, b] = TwinPanes();
    // Both panes are reseeded with the same value so they draw the same sequence; without the
    // second srand, b would continue the sequence and cut differently.
    std::srand(1234);
    a->PrecreateFragments();
    std::srand(1234);
    b->PrecreateFragments();

    // The draws: x, y, z of the direction (again when the first lies outside
    // the unit ball), then the piece index; the first cut is always of the
    // whole pane, across it (the pane is thinnest along y).
    std::srand(1234);
    Vector3 u;
    // At most two tries: the second direction is kept whatever its length.
    for (int draw = 0; draw < 2; ++draw) {
        // Each draw is scaled by 2/2147483648 and shifted by -1; rand() = 1073741824, for example,
        // gives 0.
        u.x = static_cast<float>(2.0 * std::rand() / 2147483648.0 - 1.0);
        u.y = static_cast<float>(2.0 * std::rand() / 2147483648.0 - 1.0);
        u.z = static_cast<float>(2.0 * std::rand() / 2147483648.0 - 1.0);
        if (u.LengthSquared() < 1.0f)
            break;
    }
    u.Normalize();
    // Crossing with the y axis gives a normal with no y part, so the first plane stands across the
    // pane; only x and z carry information.
    Vector3 expected = Vector3::Cross(u, Vector3(0.0f, 1.0f, 0.0f));
    expected.Normalize();
    ASSERT_GE(a->cutNormals.Count(), 1);
    EXPECT_FLOAT_EQ(a->cutNormals[0].x, expected.x);
    EXPECT_FLOAT_EQ(a->cutNormals[0].y, 0.0f);
    EXPECT_FLOAT_EQ(a->cutNormals[0].z, expected.z);
    // Piece 0 is the whole pane before any cut.
    EXPECT_EQ(a->cutIndices[0], 0);

    const int n = a->cutNormals.Count();
    ASSERT_EQ(b->cutNormals.Count(), n);
    // Each cut splits one piece in two, so n cuts leave n+1 fragments.
    ASSERT_EQ(a->fragments.Count(), n + 1);
    ASSERT_EQ(b->fragments.Count(), n + 1);
    // Load refuses more than ten cuts, so preparation must stay within that.
    EXPECT_LE(n, 10);
    float area = 0.0f;
    for (int i = 0; i <= n; ++i) {
        if (i < n) {
            EXPECT_EQ(a->cutNormals[i], b->cutNormals[i]);
            EXPECT_EQ(a->cutIndices[i], b->cutIndices[i]);
        }
        WorldMesh* m = a->fragments[i];
        WorldMesh* twin = b->fragments[i];
        ASSERT_NE(m, nullptr);
        char name[32];
        // %.2d pads to two digits: i = 3 gives "glass_aphys03".
        std::snprintf(name, sizeof(name), "glass_aphys%.2d", i);
        EXPECT_EQ(m->name, String(name));
        std::snprintf(name, sizeof(name), "glass_bphys%.2d", i);
        EXPECT_EQ(twin->name, String(name));
        ASSERT_EQ(m->vertices.Count(), twin->vertices.Count());
        // Vertices are compared byte for byte, so equal cut sequences must give bitwise equal
        // geometry.
        EXPECT_EQ(0, std::memcmp(m->vertices.Data(), twin->vertices.Data(),
                                 sizeof(MeshVertex) * static_cast<size_t>(m->vertices.Count())));
        EXPECT_EQ(m->position, twin->position);
        area += Area(*m);
        // Centred on its position, with a body outside the physics world
        // that line traces hit and that names its pane.
        Vector3 centre = m->worldBox.GetCenter();
        EXPECT_NEAR((centre - m->position).Length(), 0.0f, 1e-5f);
        ASSERT_NE(m->physicsObject, nullptr);
        // The body stays out of the physics world until the pane breaks, while the pane body at
        // 103 is still in it.
        EXPECT_FALSE(m->physicsObject->GetPhysicsBody()->IsInWorld());
        EXPECT_EQ(m->physicsObject->GetGlass(), a);
        EXPECT_EQ(m->physicsObject->GetPhysicsBody()->GetProperty(KIT_PROPERTY_NO_TRACE), 0u);
        EXPECT_EQ(a->unreleasedFragments[i]->mesh, m);
        EXPECT_EQ(m->world, nullptr);
        // Each fragment is registered in entitySlots with slot value 0 even though it is not yet
        // in the world.
        ASSERT_NE(world.entitySlots.Find(m), nullptr);
        EXPECT_EQ(*world.entitySlots.Find(m), 0);
        EXPECT_EQ(m->flags & ENTITY_FLAG_DYING, 0u);
    }
    // The fragments tile the 2 x 2 pane, so their areas must sum to 4.
    EXPECT_NEAR(area, 4.0f, 1e-4f);
    // The pane itself is untouched until it breaks.
    EXPECT_EQ(a->owner->world, &world);
    ASSERT_NE(a->paneBody, nullptr);
    EXPECT_TRUE(a->paneBody->IsInWorld());
}

TEST_F(GlassFragmentsTest, HeavyBodyBreaksThePaneThroughItsCollisionListener)
{
    Glass* pane = AddPane("glass_a", 2, 2);
    // The rock below, with mass 200 falling at 6, exceeds both thresholds.
    engine->tuning.glass.MinimalGlassBreakMass = 100.0f;
    engine->tuning.glass.MinimalGlassBreakSpeed = 1.0f;
    StartPhysics();
    world.PrecreateGlasses();
    ASSERT_GE(pane->unreleasedFragments.Count(), 1);

    KitBodyInfo info;
    info.shape = KitShape::CreateBox(Vector3(0.3f, 0.3f, 0.3f));
    info.position = Vector3(0.2f, 2.0f, 0.1f);
    info.mass = 200.0f;
    info.filterInfo = 4;
    std::unique_ptr<KitBody> rock(new KitBody(info));
    rock->SetLinearVelocity(Vector3(0.0f, -6.0f, 0.0f));
    world.physicsWorld->GetLevel()->GetKitWorld()->AddBody(rock.get());
    // 90 steps of 1/45 s give the rock up to 2 s to reach the pane; the loop stops at the first
    // message.
    for (int i = 0; i < 90 && Messages().empty(); ++i) {
        world.physicsWorld->Step(1.0f / 45.0f);
        world.Tick(1.0f / 45.0f);
    }
    ASSERT_EQ(Messages().size(), 1u);
    // rfind with position 0 returns 0 only when the message starts with the prefix.
    EXPECT_EQ(Messages()[0].rfind("BROKEN_GLASS,", 0), 0u);
    EXPECT_TRUE(pane->broken);
    EXPECT_EQ(pane->owner->world, nullptr);
    EXPECT_FALSE(pane->paneBody->IsInWorld());
    Entity* first = world.FindEntityByName(String("glass_aphys00"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->world, &world);
    EXPECT_TRUE(first->physicsObject->GetPhysicsBody()->IsInWorld());
    // The rock is taken out of the world before the unique_ptr deletes it at the end of scope.
    world.physicsWorld->GetLevel()->GetKitWorld()->RemoveBody(rock.get());
}

TEST_F(GlassFragmentsTest, SavedSectionWithNPlusOneEntriesLoadsBackToTheSameState)
{
    auto [a, b] = TwinPanes();
    std::srand(99);
    a->PrecreateFragments();
    const int n = a->cutNormals.Count();
    // At least two cuts, so fragments[1] exists to be destroyed below.
    ASSERT_GE(n, 2);
    a->Break(Vector3(-1.0f, 1.0f, -1.0f), 0.0f, Vector3(0.0f, -1.0f, 0.0f));
    // Ticking 0.25 s is what makes timeSinceBreak equal 0.25 after load.
    a->Tick(0.25f);
    // A fragment gone (a script destroyed it): its entry says absent.
    world.DestroyEntity(a->fragments[1]);
    Bytes saved = Save(a);
    // Each cut takes 16 bytes (three floats and a piece index) after the 4-byte count. For glass_a
    // the count sits at 2+4+8+35 = 49, so with n = 3 the section must exceed 101 bytes, the rest
    // being fragment entries.
    EXPECT_EQ(saved.size() > CutCountAt("glass_a") + 4 + 16u * static_cast<size_t>(n), true);

    ASSERT_TRUE(Load(b, saved));
    EXPECT_EQ(b->broken, 1);
    EXPECT_EQ(b->done, a->done);
    EXPECT_EQ(b->timeSinceBreak, 0.25f);
    ASSERT_EQ(b->cutNormals.Count(), n);
    ASSERT_EQ(b->fragments.Count(), n + 1);
    // A destroyed fragment is saved absent and loads as a null slot.
    EXPECT_EQ(b->fragments[1], nullptr);
    ASSERT_EQ(b->pendingFragments.Count(), a->pendingFragments.Count());
    for (int i = 0; i < a->pendingFragments.Count(); ++i) {
        EXPECT_EQ(b->pendingFragments[i]->activationTime, a->pendingFragments[i]->activationTime);
        // Pending entries are matched by fragment index, since the meshes themselves differ
        // between panes.
        EXPECT_EQ(b->fragments.Find(b->pendingFragments[i]->mesh), a->fragments.Find(a->pendingFragments[i]->mesh));
    }
    for (int i = 0; i <= n; ++i) {
        if (!b->fragments[i])
            continue;
        EXPECT_EQ(b->fragments[i]->world, &world);
        EXPECT_EQ(b->fragments[i]->position, a->fragments[i]->position);
        EXPECT_EQ(b->fragments[i]->physicsObject->GetGlass(), b);
    }
    EXPECT_EQ(b->owner->world, nullptr);

    // Saved again it is the same section, but for the pane's name.
    Bytes again = Save(b);
    // "glass_b" and "glass_a" have the same length, so changing the last byte leaves every other
    // offset unchanged.
    for (size_t i = 0; i + 7 <= again.size(); ++i)
        if (std::memcmp(&again[i], "glass_b", 7) == 0)
            again[i + 6] = 'a';
    EXPECT_EQ(again, saved);
}

TEST_F(GlassFragmentsTest, LoadRefusesDamagedSections)
{
    auto [a, b] = TwinPanes();
    // A seed whose pieces all got bodies, so that every entry is present.
    for (unsigned seed = 1;; ++seed) {
        ASSERT_LT(seed, 100u);
        std::srand(seed);
        a->PrecreateFragments();
        if (a->fragments.Find(nullptr) < 0 && a->cutNormals.Count() >= 1)
            break;
        // Releasing before the next try lets PrecreateFragments start from an unbroken pane.
        a->ReleaseFragments();
    }
    const int n = a->cutNormals.Count();
    const Bytes intact = Save(a);
    ASSERT_TRUE(Load(b, intact));
    const size_t cuts = CutCountAt("glass_a");
    // The last entry ends with its list positions: unreleased n, pending -1.
    const size_t lastUnreleased = intact.size() - 8;

    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    auto patched = [&](size_t at, uint32_t v) {
        Bytes b = intact;
        PutU32(b, at, v);
        return b;
    };
    cases.push_back({"more than ten cuts", patched(cuts, 11)});
    // Keeps the count and exactly one 16-byte cut, then claims three cuts.
    Bytes shortCuts(intact.begin(), intact.begin() + static_cast<long>(cuts + 4 + 16));
    PutU32(shortCuts, cuts, 3);
    cases.push_back({"cuts beyond the bytes left", shortCuts});
    // The first cut's piece index follows its three floats; before any cut only piece 0 exists.
    cases.push_back({"a piece index naming no piece yet", patched(cuts + 4 + 12, 1)});
    cases.push_back({"a list position below -1", patched(lastUnreleased, static_cast<uint32_t>(-2))});
    cases.push_back({"a list position past the fragments", patched(lastUnreleased, static_cast<uint32_t>(n + 1))});
    // Position 0 is already taken by the first fragment's entry.
    cases.push_back({"a list position taken twice", patched(lastUnreleased, 0)});
    // Pending position 1 with no position 0; a 4-byte time is appended because a pending entry
    // carries one.
    Bytes gap = patched(lastUnreleased + 4, 1);
    SectionWriter time;
    time.F32(2.0f);
    gap.insert(gap.end(), time.bytes.begin(), time.bytes.end());
    cases.push_back({"a gap in the pending list", gap});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Load(b, c.bytes));
        // A refused load must leave no null pointer in either list.
        EXPECT_EQ(b->unreleasedFragments.Find(nullptr), -1);
        EXPECT_EQ(b->pendingFragments.Find(nullptr), -1);
        // What is left still works.
        b->Break(Vector3(0.0f, 1.0f, 0.0f), 0.5f, Vector3(0.0f, 0.0f, 0.0f));
        b->Tick(5.0f);
    }

    // A fragment in no list is fine (it just stays where it is).
    EXPECT_TRUE(Load(b, patched(lastUnreleased, static_cast<uint32_t>(-1))));
    // Position -1 puts the last fragment in no list, so only n of the n+1 stay unreleased.
    EXPECT_EQ(b->unreleasedFragments.Count(), n);

    // A wrong token leaves the pane as it was.
    WorldMesh* kept = b->fragments[0];
    Bytes wrong = intact;
    // Flipping a bit in the first byte of the 2-byte token.
    wrong[0] ^= 1;
    EXPECT_FALSE(Load(b, wrong));
    EXPECT_EQ(b->fragments[0], kept);
    EXPECT_EQ(b->fragments.Count(), n + 1);
}

TEST_F(GlassFragmentsTest, ReplayedCutThatNoLongerDividesIsReplacedWithinBounds)
{
    Glass* pane = AddPane("glass_a", 2, 2);
    StartPhysics();
    // One cut along the pane's own plane (normal y through y = 1): it leaves
    // the pane whole, so random cuts across the pane replace it.
    SectionWriter s;
    s.IntactHeader("glass_a");
    s.U32(1);
    s.F32(0.0f), s.F32(1.0f), s.F32(0.0f), s.U32(0);
    // One zero byte for each of the two fragment entries marks both as absent.
    s.U8(0), s.U8(0);
    ASSERT_TRUE(Load(pane, s.bytes));
    ASSERT_EQ(pane->cutNormals.Count(), 1);
    EXPECT_EQ(pane->cutNormals[0], Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(pane->fragments.Count(), 2);
    EXPECT_EQ(pane->fragments[0], nullptr);
    EXPECT_EQ(pane->fragments[1], nullptr);

    // A pane no plane can divide (all its corners in one point): the replay
    // gives up instead of drawing forever.
    WorldMesh* dot = new WorldMesh();
    dot->name = String("glass_dot");
    dot->flags |= MESH_FLAG_NTU;
    for (int i = 0; i < 3; ++i) {
        // All three corners are at (1,1,1), so no plane can separate them.
        dot->vertices.Push(MeshVertex{1.0f, 1.0f, 1.0f, {0, 1, 0, 0, 0}});
        dot->indices.Push(static_cast<uint16_t>(i));
    }
    world.AddEntity(dot);
    world.RegisterMesh(dot);
    Glass* stuck = gGlassHooks->CreateGlass(world, dot);
    world.glasses.Push(stuck);
    SectionWriter t;
    t.IntactHeader("glass_dot");
    t.U32(1);
    t.F32(1.0f), t.F32(0.0f), t.F32(0.0f), t.U32(0);
    t.U8(0), t.U8(0);
    // Load returns false instead of drawing cut after cut.
    EXPECT_FALSE(Load(stuck, t.bytes));
}

TEST_F(GlassFragmentsTest, PaneWhoseOwnMeshIsDestroyedNeverReachesIt)
{
    auto [a, b] = TwinPanes();
    std::srand(7);
    a->PrecreateFragments();
    b->PrecreateFragments();
    // One pane loses its mesh before it breaks, the other after.
    b->Break(Vector3(-1.0f, 1.0f, -1.0f), 0.0f, Vector3(0.0f, -1.0f, 0.0f));
    world.DestroyEntity(a->GetMesh());
    world.DestroyEntity(b->GetMesh());
    // Destruction is delayed, so the meshes only become unreachable once the delayed entities are
    // deleted.
    world.DeleteDelayedEntities();
    EXPECT_EQ(a->GetMesh(), nullptr);
    EXPECT_EQ(b->GetMesh(), nullptr);

    a->Break(Vector3(0.0f, 1.0f, 0.0f), 0.5f, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(a->broken, 0) << "nothing is left to shatter";
    b->Break(Vector3(0.0f, 1.0f, 0.0f), 0.5f, Vector3(1.0f, 0.0f, 0.0f));
    world.Tick(0.5f);
    a->PrecreateFragments();
    // The sections still write, with an empty pane name; they cannot be
    // replayed without the mesh.
    for (Glass* pane : {a, b}) {
        Bytes saved = Save(pane);
        ASSERT_GE(saved.size(), 7u);
        // Bytes 2 to 5 hold the name length after the 2-byte token; Str writes strlen + 1, so an
        // empty name gives at most 1.
        EXPECT_LE(saved[2] | saved[3] << 8 | saved[4] << 16 | saved[5] << 24, 1) << "an empty pane name";
        EXPECT_FALSE(Load(pane, saved));
    }
}

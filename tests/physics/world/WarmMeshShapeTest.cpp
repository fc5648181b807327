// A level mesh whose tree comes from the cache file must collide exactly as
// one whose tree was compiled at start-up, and its box must be the one the
// library itself works out from the triangles; a damaged or foreign cache
// file is still compiled anew and rewritten.
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitMoppCode.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/TraceResult.h"
#include "world/World.h"

#include "physics/PhysicsTestUtil.h"

#include <btBulletCollisionCommon.h>
#include <sys/stat.h>
#include <utime.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

namespace {

const int kCells = 24;

// A bumpy grid over negative and positive coordinates, plus a vertex no
// triangle uses (far away) and one non-finite vertex used by one triangle
// (left out of the shape).
WorldMesh* MakeBumpyMesh()
{
    WorldMesh* m = new WorldMesh();
    m->name = String("Ground");
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x) {
            MeshVertex v{};
            v.x = (static_cast<float>(x) - 9.3f) * 0.7f;
            v.z = (static_cast<float>(z) - 13.1f) * 0.9f;
            v.y = std::sin(v.x * 0.9f) * std::cos(v.z * 0.6f) * 1.3f - 2.0f;
            m->vertices.Push(v);
        }
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
            uint16_t a = static_cast<uint16_t>(z * (kCells + 1) + x);
            for (uint16_t i : {a, static_cast<uint16_t>(a + kCells + 1), static_cast<uint16_t>(a + 1),
                               static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + kCells + 1),
                               static_cast<uint16_t>(a + kCells + 2)})
                m->indices.Push(i);
        }
    MeshVertex far{};
    far.x = far.y = far.z = 500.0f;
    m->vertices.Push(far);
    MeshVertex bad{};
    bad.x = std::numeric_limits<float>::quiet_NaN();
    m->vertices.Push(bad);
    for (uint16_t i : {uint16_t(0), uint16_t(1), static_cast<uint16_t>(m->vertices.Count() - 1)})
        m->indices.Push(i);
    return m;
}

// Everything a start leaves observable: the shape's box, traces in many
// directions, and where dropped boxes come to rest.
struct Observed {
    float box[6];
    std::vector<float> traces;
    std::vector<float> rest;
};

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void SetModTime(const std::string& path, long t)
{
    struct utimbuf times{static_cast<time_t>(t), static_cast<time_t>(t)};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

class WarmMeshShapeTest : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        world.meshPackNames.Push(String("Level.MPK"));
        mesh = MakeBumpyMesh();
        mesh->packIndex = 0;
        world.AddEntity(mesh);
        world.RegisterMesh(mesh);
        ASSERT_NO_THROW(std::filesystem::create_directories(dir.Path("data/maps/moppcode")));
        std::ofstream(map) << "map";
        SetModTime(map, 1000000000);
    }

    // One start of the level's physics: the mesh body (from the cache when
    // it is there and sound), then the observations.
    Observed Start()
    {
        Observed o{};
        PhysicsWorld* pw = engine.CreateWorld(&world, 5.0f, 0.3f);
        pw->AddLevelMesh(mesh, 0.5f, 0.1f);
        pw->Start(true);
        KitBody* ground = pw->FindMeshBody(mesh);
        EXPECT_NE(ground, nullptr);
        if (!ground) {
            delete pw;
            return o;
        }
        btVector3 min, max;
        btTransform identity;
        identity.setIdentity();
        ground->GetShape()->GetNative()->getAabb(identity, min, max);
        // The box came with the mesh: the library did not walk the triangles for it.
        auto* tree = static_cast<btTriangleMeshShape*>(ground->GetShape()->GetNative());
        EXPECT_TRUE(tree->getMeshInterface()->hasPremadeAabb());
        for (int k = 0; k < 3; ++k) {
            o.box[k] = min[k];
            o.box[3 + k] = max[k];
        }
        for (int i = 0; i < 300; ++i) {
            const float a = static_cast<float>(i) * 0.37f;
            const Vector3 from(std::cos(a) * 9.0f, 6.0f + static_cast<float>(i % 7), std::sin(a * 1.3f) * 11.0f);
            const Vector3 to(std::sin(a * 0.7f) * 12.0f, -8.0f + static_cast<float>(i % 5), std::cos(a) * 10.0f);
            TraceResult r{};
            const bool hit = pw->LineTrace(from, to, r);
            o.traces.push_back(hit ? 1.0f : 0.0f);
            if (hit)
                o.traces.insert(o.traces.end(), {r.distance, r.point.x, r.point.y, r.point.z, r.normal.x,
                                                 r.normal.y, r.normal.z});
        }
        std::vector<KitBody*> boxes;
        for (int i = 0; i < 12; ++i) {
            KitBody* b = MakeBox(Vector3(static_cast<float>(i % 4) * 3.0f - 5.0f, 2.0f + static_cast<float>(i),
                                         static_cast<float>(i / 4) * 3.5f - 6.0f),
                                 0.4f);
            b->SetNeverDeactivate();
            pw->GetLevel()->GetKitWorld()->AddBody(b);
            boxes.push_back(b);
        }
        for (int step = 0; step < 120; ++step)
            pw->Step(1.0f / 45.0f);
        for (KitBody* b : boxes) {
            const Vector3 p = b->GetPosition();
            const Quaternion q = b->GetRotation();
            o.rest.insert(o.rest.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
            delete b;
        }
        delete pw;
        return o;
    }

    static void ExpectSame(const Observed& a, const Observed& b)
    {
        EXPECT_EQ(0, memcmp(a.box, b.box, sizeof(a.box)));
        // Bit-for-bit: the same triangles, tree and box give the same numbers.
        ASSERT_EQ(a.traces.size(), b.traces.size());
        EXPECT_EQ(0, memcmp(a.traces.data(), b.traces.data(), a.traces.size() * sizeof(float)));
        ASSERT_EQ(a.rest.size(), b.rest.size());
        EXPECT_EQ(0, memcmp(a.rest.data(), b.rest.data(), a.rest.size() * sizeof(float)));
    }

    TempWorkDir dir;
    PhysicsEngine engine;
    World world;
    WorldMesh* mesh = nullptr;
    const std::string map = dir.Path("data/maps/level.mpk");
    const std::string cache = dir.Path("data/maps/moppcode/level.mpk/ground627.mopp");
};

} // namespace

TEST_F(WarmMeshShapeTest, WarmStartCollidesExactlyAsTheColdBuild)
{
    const Observed cold = Start();
    const std::vector<uint8_t> written = ReadFile(cache);
    ASSERT_GT(written.size(), 20u) << cache;
    SetModTime(cache, 1100000000);

    const Observed warm = Start();
    EXPECT_EQ(ReadFile(cache), written);
    struct stat st;
    ASSERT_EQ(stat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1100000000) << "the warm start rewrote the cache";
    ExpectSame(cold, warm);

    // The traces reach the ground and the boxes settle on it (not a vacuous match).
    int hits = 0;
    for (size_t i = 0; i < cold.traces.size(); i += cold.traces[i] != 0.0f ? 8 : 1)
        hits += cold.traces[i] != 0.0f;
    EXPECT_GT(hits, 100);
    for (size_t i = 1; i < cold.rest.size(); i += 7)
        EXPECT_GT(cold.rest[i], -4.0f);

    // The box is the triangles' own (no margin at construction, the far
    // vertex and the non-finite one left out), as the library works it out.
    std::vector<float> positions;
    std::vector<uint16_t> indices(mesh->indices.Data(), mesh->indices.Data() + mesh->indices.Count() - 3);
    for (int i = 0; i < mesh->vertices.Count(); ++i)
        positions.insert(positions.end(), {mesh->vertices[i].x, mesh->vertices[i].y, mesh->vertices[i].z});
    btTriangleIndexVertexArray raw;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
    part.m_triangleIndexStride = 6;
    part.m_numVertices = mesh->vertices.Count() - 1;
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(positions.data());
    part.m_vertexStride = 12;
    part.m_indexType = PHY_SHORT;
    raw.addIndexedMesh(part, PHY_SHORT);
    btBvhTriangleMeshShape library(&raw, true, true);
    library.setMargin(0.05f);
    btVector3 min, max;
    btTransform identity;
    identity.setIdentity();
    library.getAabb(identity, min, max);
    const float expected[6] = {min.x(), min.y(), min.z(), max.x(), max.y(), max.z()};
    EXPECT_EQ(0, memcmp(expected, warm.box, sizeof(expected)));
}

TEST_F(WarmMeshShapeTest, DamagedOrForeignCacheIsCompiledAnewAndRewritten)
{
    const Observed cold = Start();
    const std::vector<uint8_t> sound = ReadFile(cache);
    ASSERT_GT(sound.size(), 120u);
    // File: 16 bytes of offset, the i32 count, then the tree blob (magic,
    // version, pointer size, triangle count, mesh checksum, box, scale,
    // node count, subtree count, traversal mode, nodes).
    struct Damage {
        const char* what;
        size_t cutTo; // 0: keep the length
        std::vector<std::pair<size_t, uint8_t>> bytes;
    };
    const Damage cases[] = {
        {"cut inside the header", 30, {}},
        {"cut inside the nodes", 200, {}},
        {"count larger than the file", 0, {{19, 0x7F}}},
        {"another mesh's checksum", 0, {{36, 0x5A}}},
        {"another triangle count", 0, {{32, 0x01}}},
        {"root node's escape index", 0, {{100, 0x00}}},
        {"quantisation scale not a number", 0, {{66, 0xC0}, {67, 0x7F}}},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> damaged = sound;
        if (d.cutTo)
            damaged.resize(d.cutTo);
        for (auto [at, value] : d.bytes) {
            ASSERT_NE(damaged[at], value);
            damaged[at] = value;
        }
        WriteFile(cache, damaged);
        SetModTime(cache, 1100000000);
        const Observed again = Start();
        EXPECT_EQ(ReadFile(cache), sound);
        ExpectSame(cold, again);
    }
}

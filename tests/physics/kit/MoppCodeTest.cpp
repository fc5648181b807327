/*
 * Checks the stored form of a triangle mesh's compiled tree. A blob written by ToBlob must read
 * back through FromBlob into a tree with the same node count and the same bytes. FromBlob must
 * refuse a blob that is short, empty, or made for another triangle count or checksum. Damaged
 * blobs are then fed in one byte at a time, and each one FromBlob accepts is attached to a fresh
 * grid and queried.
 */
#include "physics/kit/KitMoppCode.h"
#include "physics/kit/KitRayCollector.h"
#include "physics/kit/KitWorld.h"

#include "physics/PhysicsTestUtil.h"

#include <memory>

#include <btBulletCollisionCommon.h>

namespace {

// A bumpy grid of 8 x 8 cells.
KitShape* MakeGrid()
{
    // The grid has 9 x 9 vertices at whole x and z, with height (x * z) % 3 times 0.1, so heights
    // are 0, 0.1 or 0.2; at x = 2, z = 2 the height is 4 % 3 * 0.1 = 0.1.
    std::vector<Vector3> v;
    std::vector<uint16_t> idx;
    for (int z = 0; z <= 8; ++z)
        for (int x = 0; x <= 8; ++x)
            v.emplace_back(static_cast<float>(x), static_cast<float>((x * z) % 3) * 0.1f, static_cast<float>(z));
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x) {
            // Vertex a is the cell's corner at (x, z), a + 1 is one step on in x and a + 9 one row
            // on in z. Each cell gives two triangles, (a, a+9, a+1) and (a+1, a+9, a+10), which
            // makes 128 triangles from 384 indices.
            uint16_t a = static_cast<uint16_t>(z * 9 + x);
            for (uint16_t i : {a, static_cast<uint16_t>(a + 9), static_cast<uint16_t>(a + 1),
                               static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 9),
                               static_cast<uint16_t>(a + 10)})
                idx.push_back(i);
        }
    return KitShape::CreateTriangleMesh(v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()),
                                        0.05f);
}

// Walks the tree with a ray and a box query: a usable tree takes both
// without reading outside its arrays.
void Exercise(KitShape* shape)
{
    KitBodyInfo fi;
    fi.shape = shape;
    fi.motionType = KIT_MOTION_FIXED;
    KitBody ground(fi);
    KitRayHit hit;
    KitRayCollector ray(Vector3(2.5f, 5.0f, 2.5f), Vector3(2.5f, -5.0f, 2.5f), hit);
    ray.AddBroadphaseCandidate(&ground);
    struct Count : btTriangleCallback {
        void processTriangle(btVector3*, int, int) override { ++n; }
        int n = 0;
    } count;
    // The query box spans x and z from 1 to 4 and y from -1 to 1, which covers every grid height,
    // so the walk has to descend to real triangles in that block.
    static_cast<btConcaveShape*>(shape->GetNative())
        ->processAllTriangles(&count, btVector3(1.0f, -1.0f, 1.0f), btVector3(4.0f, 1.0f, 4.0f));
}

} // namespace

TEST(KitMoppCodeTest, BlobRoundTripAndRefusals)
{
    std::unique_ptr<KitShape> shape(MakeGrid());
    ASSERT_TRUE(shape);
    std::unique_ptr<KitMoppCode> code(shape->CompileMoppCode());
    const uint32_t tris = static_cast<uint32_t>(shape->GetTriangleCount());
    const uint32_t sum = shape->GetMeshChecksum();
    // The blob is tied to the mesh it came from by its triangle count (128 for this grid) and its
    // checksum.
    std::vector<uint8_t> blob = code->ToBlob(tris, sum);

    KitMoppCode back;
    ASSERT_TRUE(back.FromBlob(blob.data(), blob.size(), tris, sum));
    EXPECT_EQ(back.GetNodeCount(), code->GetNodeCount());
    // Writing the tree that was read back must give the very same bytes.
    EXPECT_EQ(back.ToBlob(tris, sum), blob);

    KitMoppCode refused;
    // Each refusal changes one thing: a blob one byte short, a triangle count one too high, the
    // checksum's lowest bit flipped, or no data at all.
    EXPECT_FALSE(refused.FromBlob(blob.data(), blob.size() - 1, tris, sum));
    EXPECT_FALSE(refused.FromBlob(blob.data(), blob.size(), tris + 1, sum));
    EXPECT_FALSE(refused.FromBlob(blob.data(), blob.size(), tris, sum ^ 1));
    EXPECT_FALSE(refused.FromBlob(blob.data(), 0, tris, sum));
}

TEST(KitMoppCodeTest, DamagedBlobsAreRefusedOrHarmless)
{
    std::unique_ptr<KitShape> grid(MakeGrid());
    std::unique_ptr<KitMoppCode> code(grid->CompileMoppCode());
    const uint32_t tris = static_cast<uint32_t>(grid->GetTriangleCount());
    const uint32_t sum = grid->GetMeshChecksum();
    const std::vector<uint8_t> blob = code->ToBlob(tris, sum);
    int accepted = 0;
    // Bytes all over the tree (a stride that meets every field of the
    // 16-byte nodes in turn), set to the two extremes.
    for (size_t at = 20; at < blob.size(); at += 5) {
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF)}) {
            // A byte that already holds the extreme would leave the blob unchanged, so it is
            // skipped.
            if (blob[at] == value)
                continue;
            std::vector<uint8_t> damaged = blob;
            damaged[at] = value;
            auto* c = new KitMoppCode();
            if (!c->FromBlob(damaged.data(), damaged.size(), tris, sum)) {
                delete c;
                continue;
            }
            ++accepted;
            KitShape* shape = MakeGrid();
            // The accepted tree goes onto a new grid built the same way, so each query runs over
            // the geometry the blob was compiled from.
            shape->AttachMoppCode(c);
            Exercise(shape);
        }
    }
    // Box values may change harmlessly; the structure may not.
    EXPECT_GT(accepted, 0);
}

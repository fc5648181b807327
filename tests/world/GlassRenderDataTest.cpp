// Glass fragments in a program with a renderer: each gets its own device
// buffers and materials, so it can be drawn, and the "_broken" texture of
// the level replaces the pane's when it exists.
#include "GlassSectionWriter.h"
#include "RenderingWorldHost.h"
#include "StartedRenderer.h"

#include "fs/FsTestUtil.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"

#include <string>

namespace {

class GlassRenderDataTest : public GlassSectionTest {
protected:
    GlassRenderDataTest() : cwd((std::filesystem::create_directories(tree / "bin"), tree / "bin")) {}

    void SetUp() override
    {
        GlassSectionTest::SetUp();
        started.Start();
        device = started.device;
        rendering.world = &world;
        rendering.renderer = started.renderer.get();
        // The default family the fragments fall back to, one pass each.
        for (const char* name : {"defaultntu", "defaultntutrans", "defaultntu2sided", "defaultntutrans2sided"}) {
            Material* material = new Material();
            material->passCount = 1;
            started.renderer->GetMaterialSystem()->RegisterMaterial(String(name), material);
        }
        gWorldHost = &rendering;
        world.levelName = String("lab");
    }

    void TearDown() override
    {
        GlassSectionTest::TearDown();
        started.renderer.reset();
    }

    // A pane whose first group shows the texture "pane", prepared.
    Glass* PreparedPane()
    {
        Glass* glass = AddPane("glass_a", 2, 2);
        glass->GetMesh()->groups[0].textureName = String("pane");
        StartPhysics();
        std::srand(77);
        glass->PrecreateFragments();
        return glass;
    }

    // Every fragment has its buffers and draws without a device error.
    void ExpectDrawable(Glass* glass)
    {
        int drawn = 0;
        for (WorldMesh* m : glass->fragments) {
            if (!m)
                continue;
            ++drawn;
            EXPECT_EQ(m->flags & MESH_FLAG_RENDERINVALID, 0u) << m->name.Text();
            EXPECT_TRUE(device->IsLiveBuffer(static_cast<uint32_t>(m->deviceBuffers[0]))) << m->name.Text();
            EXPECT_TRUE(device->IsLiveBuffer(static_cast<uint32_t>(m->deviceBuffers[2]))) << m->name.Text();
            const int before = device->Log().Count("DrawPrimitive");
            m->renderPass = 1;
            m->Render(device, static_cast<int>(0x80000010u));
            EXPECT_GT(device->Log().Count("DrawPrimitive"), before) << m->name.Text();
        }
        EXPECT_GE(drawn, 2);
        EXPECT_TRUE(device->Errors().empty()) << device->Errors().front();
    }

    TempDir tree;
    WorkingDirectory cwd;
    StartedRenderer started;
    RecordingDevice* device = nullptr;
    RenderingWorldHost rendering;
};

} // namespace

TEST_F(GlassRenderDataTest, FragmentsGetTheirOwnBuffersAndDraw)
{
    Glass* glass = PreparedPane();
    ExpectDrawable(glass);
    // No "_broken" texture in the level: the pane's texture stays.
    for (WorldMesh* m : glass->fragments) {
        if (m) {
            EXPECT_EQ(m->groups[0].textureName, String("pane"));
        }
    }
    // The fragment keeps the box it was centred in, not the world box the
    // render data would take.
    WorldMesh* first = glass->fragments[0];
    ASSERT_NE(first, nullptr);
    EXPECT_LT(first->localBox.GetCenter().Length(), 0.001f);
}

TEST_F(GlassRenderDataTest, LevelsBrokenTextureBecomesTheFragmentsMaterial)
{
    WriteBytes(tree / "data/textures/levels/lab/pane_broken.tga", "texels");
    Glass* glass = PreparedPane();
    int named = 0;
    for (WorldMesh* m : glass->fragments) {
        if (!m)
            continue;
        EXPECT_EQ(m->groups[0].textureName, String("pane_broken")) << m->name.Text();
        // The fragment draws with the level's broken texture.
        const Texture* texture = m->groups[0].textures[0];
        ASSERT_NE(texture, nullptr) << m->name.Text();
        EXPECT_NE(std::string(texture->fileName.Text()).find("levels/lab/pane_broken"), std::string::npos)
            << texture->fileName.Text();
        ++named;
    }
    EXPECT_GE(named, 2);
    EXPECT_EQ(glass->GetMesh()->groups[0].textureName, String("pane"));
}

TEST_F(GlassRenderDataTest, LoadedFragmentsGetRenderDataToo)
{
    WriteBytes(tree / "data/textures/levels/lab/pane_broken.tga", "texels");
    Glass* glass = PreparedPane();
    const Bytes saved = Save(glass);
    ASSERT_TRUE(Load(glass, saved));
    ExpectDrawable(glass);
    for (WorldMesh* m : glass->fragments) {
        if (m) {
            EXPECT_EQ(m->groups[0].textureName, String("pane_broken")) << m->name.Text();
        }
    }
}

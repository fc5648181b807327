/*
 * Checks how the trail system reads definitions from scripts/trails/<name>.ini in a test game
 * tree. It covers which keys of [General] set which fields and which defaults remain when a file
 * or key is missing. Each name is read once and the result is shared, while a reload rereads every
 * cached definition in place. The system is created lazily on top of the tree's started material
 * system, so textures a definition names resolve against files the test wrote.
 */
#include "render/effects/TrailSystem.h"
#include "render/materials/MaterialTestTree.h"
#include "render/materials/Texture.h"

namespace {

// Trail definitions in a game tree with a started material system.
class TrailDefinitions : public MaterialTestTree {
protected:
    void Definition(const std::string& name, const std::string& text)
    {
        Data("scripts/trails/" + name + ".ini", text);
    }

    TrailSystem& Trails()
    {
        // The system is built on first use so a test can write data files first; it then lives as
        // long as the fixture.
        if (!trails)
            trails = std::make_unique<TrailSystem>(&Started());
        return *trails;
    }

    std::unique_ptr<TrailSystem> trails;
};

TEST_F(TrailDefinitions, KeysOfTheGeneralSectionSetTheirFields)
{
    // Both texture files exist in the tree before any definition names them.
    Data("textures/special/notex.tga");
    Data("textures/particles/smoke.tga");
    struct Case {
        const char* what;
        const char* text;  // null: no file
        int blendMode;
        float width, lifeTime, fps;
        int constLen;
        const char* textureFile;  // below data/textures, null: notex
    } cases[] = {
        {"no file keeps the defaults", nullptr, 5, 0.1f, 1.0f, 0.0f, 0, nullptr},
        {"empty file keeps the defaults", "", 5, 0.1f, 1.0f, 0.0f, 0, nullptr},
        {"every key",
         "[General]\nTexture = Smoke\nBlendMode = ADD\nWidth = 0.5\nLifeTime = 3\nFPS = 12\nConstLen = 1\n", 2,
         0.5f, 3.0f, 12.0f, 1, "particles/smoke.tga"},
        {"other sections are not read", "[Other]\nWidth = 9\n[General]\nLifeTime = 2\n", 5, 0.1f, 2.0f, 0.0f, 0,
         nullptr},
        {"unknown blend word", "[General]\nBlendMode = glow\n", -1, 0.1f, 1.0f, 0.0f, 0, nullptr},
        {"ConstLen is any non-zero number", "[General]\nConstLen = 7\n", 5, 0.1f, 1.0f, 0.0f, 1, nullptr},
        {"ConstLen 0 measures by time", "[General]\nConstLen = 0\n", 5, 0.1f, 1.0f, 0.0f, 0, nullptr},
        {"numbers as atof reads them", "[General]\nWidth = 0.25cm\nFPS = x\n", 5, 0.25f, 1.0f, 0.0f, 0, nullptr},
    };
    TrailSystem& system = Trails();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a distinct name, so the cache never hands back an earlier case's type.
        const std::string name = "case" + std::to_string(n++);
        if (c.text)
            Definition(name, c.text);
        TrailType* type = system.FindOrLoadType(String(name.c_str()));
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->name.Text(), name.c_str());
        // The default blend mode is 5, ADD gives 2, and an unknown word gives -1.
        EXPECT_EQ(type->blendMode, c.blendMode);
        EXPECT_FLOAT_EQ(type->width, c.width);
        EXPECT_FLOAT_EQ(type->lifeTime, c.lifeTime);
        EXPECT_FLOAT_EQ(type->fps, c.fps);
        // ConstLen is stored as 0 or 1, so 7 becomes 1.
        EXPECT_EQ(type->constLen, c.constLen);
        ASSERT_NE(type->texture, nullptr);
        if (c.textureFile)
            EXPECT_EQ(std::string(type->texture->fileName.Text()), std::string("../data/textures/") + c.textureFile);
        else
            EXPECT_EQ(type->texture, System().GetDefaultTexture());
    }
}

TEST_F(TrailDefinitions, OneReadPerNameSharedByEverySpawn)
{
    Definition("spark", "[General]\nWidth = 0.3\n");
    TrailSystem& system = Trails();
    TrailType* first = system.FindOrLoadType(String("spark"));
    Definition("spark", "[General]\nWidth = 0.9\n");
    // The second lookup hits the cache, so the rewritten width 0.9 is not seen.
    EXPECT_EQ(system.FindOrLoadType(String("spark")), first);
    EXPECT_FLOAT_EQ(first->width, 0.3f);
    EXPECT_EQ(system.TypeCount(), 1);

    // GetType reads afresh and leaves the cache alone.
    std::unique_ptr<TrailType> fresh(system.GetType(String("spark")));
    EXPECT_FLOAT_EQ(fresh->width, 0.9f);
    EXPECT_EQ(system.TypeCount(), 1);
}

TEST_F(TrailDefinitions, ReloadRereadsEveryDefinitionAndKeepsRemovedKeys)
{
    Definition("a", "[General]\nWidth = 0.3\nConstLen = 1\nBlendMode = add\n");
    Definition("b", "[General]\nLifeTime = 4\n");
    TrailSystem& system = Trails();
    TrailType* a = system.FindOrLoadType(String("a"));
    TrailType* b = system.FindOrLoadType(String("b"));

    Definition("a", "[General]\nWidth = 0.6\n");  // ConstLen and BlendMode removed
    Definition("b", "[General]\nLifeTime = 8\n");
    // Both cached definitions are reread, and the number reread is returned.
    EXPECT_EQ(system.ReloadAll(), 2);
    EXPECT_EQ(system.FindOrLoadType(String("a")), a);
    EXPECT_FLOAT_EQ(a->width, 0.6f);
    // Keys removed from the file keep their earlier values rather than falling back to defaults,
    // and the lowercase add read earlier still gives 2.
    EXPECT_EQ(a->constLen, 1);
    EXPECT_EQ(a->blendMode, 2);
    EXPECT_FLOAT_EQ(b->lifeTime, 8.0f);
}

}  // namespace

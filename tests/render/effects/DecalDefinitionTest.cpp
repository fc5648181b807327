/*
 * Tests how DecalSystem reads decal definitions from scripts/decals/<name>.ini in a test data
 * tree: defaults when the file is missing, the DecalType field each [General] key sets, one read
 * per name, and what ReloadAll keeps. Decals() builds the system lazily on the started material
 * system, so files written before its first call are seen.
 */
#include "../materials/MaterialTestTree.h"

#include "render/effects/DecalSystem.h"
#include "render/materials/Texture.h"

namespace {

class DecalDefinitions : public MaterialTestTree {
protected:
    // Writes the file that CachedType(name) reads for that name.
    void Definition(const std::string& name, const std::string& text)
    {
        Data("scripts/decals/" + name + ".ini", text);
    }

    DecalSystem& Decals()
    {
        // Built on first use, so a test can write its definitions first.
        if (!decals)
            decals = std::make_unique<DecalSystem>(&Started());
        return *decals;
    }

    std::unique_ptr<DecalSystem> decals;
};

TEST_F(DecalDefinitions, MissingFileKeepsTheDefaultsWithNotex)
{
    DecalType* type = Decals().CachedType("nothing");
    EXPECT_EQ(std::string(type->name.Text()), "nothing");
    // 6 is the same value the word INVMODULATE gives below.
    EXPECT_EQ(type->blendMode, 6);
    EXPECT_FLOAT_EQ(type->scale, 1.0f);
    EXPECT_FLOAT_EQ(type->zScale, 0.0f);
    EXPECT_FLOAT_EQ(type->cullBackFaces, -1.0f);
    EXPECT_FLOAT_EQ(type->lifeTime, 6.0f);
    EXPECT_FLOAT_EQ(type->decayTime, 1.0f);
    EXPECT_FLOAT_EQ(type->animationTime, 0.0f);
    EXPECT_FLOAT_EQ(type->fps, 0.0f);
    EXPECT_EQ(type->cutTris, 1);
    // With no texture key, the material system's default texture.
    EXPECT_EQ(type->texture, system->GetDefaultTexture());
}

TEST_F(DecalDefinitions, KeysSetTheirFields)
{
    Data("textures/decals/blood.tga");
    Definition("blood", "[General]\nTexture = blood\nBlendMode = ADD\nScale = 2.5\nZScale = 0.3\n"
                        "CullBackFaces = 0.2\nLifeTime = 0\nDecayTime = 3\nFPS = 12\nCutTris = 0\n");
    DecalType* type = Decals().CachedType("blood");
    // "ADD" gives 2.
    EXPECT_EQ(type->blendMode, 2);
    EXPECT_FLOAT_EQ(type->scale, 2.5f);
    EXPECT_FLOAT_EQ(type->zScale, 0.3f);
    EXPECT_FLOAT_EQ(type->cullBackFaces, 0.2f);
    EXPECT_FLOAT_EQ(type->lifeTime, 0.0f);
    EXPECT_FLOAT_EQ(type->decayTime, 3.0f);
    EXPECT_FLOAT_EQ(type->animationTime, 3.0f);  // the decay time stands in
    EXPECT_FLOAT_EQ(type->fps, 12.0f);
    EXPECT_EQ(type->cutTris, 0);
    ASSERT_NE(type->texture, system->GetDefaultTexture());
    // The texture name resolves under textures/decals with a .tga ending, relative to the bin
    // folder.
    EXPECT_EQ(std::string(type->texture->fileName.Text()), "../data/textures/decals/blood.tga");
}

TEST_F(DecalDefinitions, SingleValueRules)
{
    // An unknown blend word gives -1, only CutTris 0 turns clipping off, an explicit AnimationTime
    // is not replaced by a later DecayTime, and keys outside [General] are ignored.
    struct Case {
        const char* what;
        const char* body;  // lines of [General]
        int blendMode;
        int cutTris;
        float animationTime;
    } cases[] = {
        {"unknown blend word", "BlendMode = sparkle\n", -1, 1, 0.0f},
        {"blend word in capitals", "BlendMode = INVMODULATE\n", 6, 1, 0.0f},
        {"CutTris any non-zero keeps clipping", "CutTris = 7\n", 6, 1, 0.0f},
        {"CutTris 0 switches it off", "CutTris = 0\n", 6, 0, 0.0f},
        {"AnimationTime after DecayTime wins", "AnimationTime = 5\nDecayTime = 2\n", 6, 1, 5.0f},
        {"other sections are not read", "[Other]\nCutTris = 0\nBlendMode = add\n", 6, 1, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name per case, because each name is read only once.
        const std::string name = "case" + std::to_string(n++);
        Definition(name, std::string("[General]\n") + c.body);
        DecalType* type = Decals().CachedType(name.c_str());
        EXPECT_EQ(type->blendMode, c.blendMode);
        EXPECT_EQ(type->cutTris, c.cutTris);
        EXPECT_FLOAT_EQ(type->animationTime, c.animationTime);
    }
}

TEST_F(DecalDefinitions, OneReadPerNameAndReloadKeepsAbsentKeysButZScaleAndCull)
{
    Definition("scorch", "[General]\nScale = 4\nZScale = 0.5\nCullBackFaces = 0.1\nFPS = 8\n");
    DecalSystem& decals = Decals();
    DecalType* first = decals.CachedType("scorch");
    EXPECT_EQ(decals.CachedType("scorch"), first);  // shared, not read again
    // A second cached name, this one with no file.
    decals.CachedType("other");

    Definition("scorch", "[General]\nLifeTime = 9\n");
    // 2, one per cached name, counting "other" as well.
    EXPECT_EQ(decals.ReloadAll(), 2);
    EXPECT_FLOAT_EQ(first->lifeTime, 9.0f);
    EXPECT_FLOAT_EQ(first->scale, 4.0f);  // kept from the earlier file
    EXPECT_FLOAT_EQ(first->fps, 8.0f);
    EXPECT_FLOAT_EQ(first->zScale, 0.0f);  // these two fall back
    EXPECT_FLOAT_EQ(first->cullBackFaces, -1.0f);
}

TEST_F(DecalDefinitions, ReloadWithoutTheFileKeepsEverything)
{
    Definition("gone", "[General]\nZScale = 0.5\nCullBackFaces = 0.1\n");
    DecalSystem& decals = Decals();
    DecalType* type = decals.CachedType("gone");
    // With the file gone, the reload must not reset the two fields that a reload with a file falls
    // back on.
    std::filesystem::remove(tree / "data/scripts/decals/gone.ini");
    decals.ReloadAll();
    EXPECT_FLOAT_EQ(type->zScale, 0.5f);
    EXPECT_FLOAT_EQ(type->cullBackFaces, 0.1f);
}

}  // namespace

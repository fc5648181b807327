// The MESH library run by real Lua on the level meshes of a real World.
#include "bindings/BindingFixture.h"

#include "world/WorldMesh.h"

#include <string>

namespace {

// Runs MESH entries through real Lua against WorldMesh entities that the fixture's World knows as
// level meshes.
class MeshLibrary : public BindingFixture {
protected:
    // A level mesh: in the World's table, its active list and its mesh array.
    WorldMesh* LevelMesh(const char* name = "floor")
    {
        // AddEntity gives the mesh an index for the scripts; RegisterMesh makes it one of the
        // level meshes that SetDefault*Maps walks.
        WorldMesh* mesh = MakeQuadMesh(name, 0.0f);
        world.AddEntity(mesh);
        world.RegisterMesh(mesh);
        return mesh;
    }
    // Entity index as text, the first argument of every MESH entry.
    static std::string Index(const Entity* e) { return std::to_string(e->index); }
};

TEST_F(MeshLibrary, MapNamesChangeOnlyForANameThatDiffersBeyondCase)
{
    struct Case {
        const char* set;
        const char* get;
        uint32_t slot;
    };
    // Each map kind has its own flag bit: detail 8, cube 4, normal 2; a fresh mesh per case keeps
    // the flags apart.
    for (const Case& c : {Case{"SetDetailMap", "GetDetailMap", 8}, Case{"SetCubeMap", "GetCubeMap", 4},
                          Case{"SetNormalMap", "GetNormalMap", 2}}) {
        WorldMesh* mesh = LevelMesh();
        const std::string m = Index(mesh);
        const std::string set = std::string("MESH.") + c.set + "(" + m;
        const std::string get = std::string("MESH.") + c.get + "(" + m + ")";
        Run((set + ", 'Rock')").c_str());
        // A new name sets exactly that kind's bit.
        EXPECT_EQ(mesh->mapFlags, c.slot) << c.set;
        // The same name in other letters changes nothing, not even the flags.
        mesh->mapFlags = 0;
        Run((set + ", 'ROCK')").c_str());
        // Only the first four characters are compared because the detail getter also returns its
        // two scales after the name.
        EXPECT_EQ(Shown(get).substr(0, 4), "Rock") << c.set;
        EXPECT_EQ(mesh->mapFlags, 0u) << c.set;
        Run((set + ", 'sand')").c_str());
        EXPECT_EQ(Shown(get).substr(0, 4), "sand") << c.set;
        // A name that really differs ("sand") is stored and sets the bit again.
        EXPECT_EQ(mesh->mapFlags, c.slot) << c.set;
        // A missing name is an empty text, which matches no name.
        mesh->mapFlags = 0;
        Run((set + ")").c_str());
        // With no name the detail getter's text starts with the comma before its scales, while
        // cube and normal maps show an empty text.
        EXPECT_EQ(Shown(get).substr(0, 1), c.slot == 8 ? "," : "") << c.set;
        // The empty name differs from "sand", so the bit is set again.
        EXPECT_EQ(mesh->mapFlags, c.slot) << c.set;
    }
}

TEST_F(MeshLibrary, DetailScalesAreStoredEvenWhenTheNameStays)
{
    WorldMesh* mesh = LevelMesh();
    const std::string m = Index(mesh);
    Run(("MESH.SetDetailMap(" + m + ", 'Grain')").c_str());
    // Without scales the detail map takes 8.2 and 7.1.
    EXPECT_EQ(Shown("MESH.GetDetailMap(" + m + ")"), "Grain,8.2,7.1");
    Run(("MESH.SetDetailMap(" + m + ", 'GRAIN', 1.5, 2.5)").c_str());
    // "GRAIN" keeps the stored name "Grain", yet the scales 1.5 and 2.5 are still written.
    EXPECT_EQ(Shown("MESH.GetDetailMap(" + m + ")"), "Grain,1.5,2.5");

    // Every level mesh gets the defaults.
    WorldMesh* other = LevelMesh("wall");
    Run("MESH.SetDefaultDetailMaps('Dust')");
    // SetDefaultDetailMaps also resets the scales to 8.2 and 7.1, replacing the 1.5 and 2.5 set
    // just before.
    EXPECT_EQ(Shown("MESH.GetDetailMap(" + m + ")"), "Dust,8.2,7.1");
    EXPECT_EQ(Shown("MESH.GetDetailMap(" + Index(other) + ")"), "Dust,8.2,7.1");
    Run("MESH.SetDefaultNormalMaps('bumps') MESH.SetDefaultCubeMaps('sky')");
    EXPECT_EQ(Shown("MESH.GetNormalMap(" + Index(other) + ")"), "bumps");
    // Cube maps are only ever a renderer's.
    EXPECT_EQ(Shown("MESH.GetCubeMap(" + Index(other) + ")"), "");
}

TEST_F(MeshLibrary, EntitiesThatAreNoWorldMeshGiveTheDefaults)
{
    Entity* plain = NewEntity();
    // A scale on a plain entity, to show GetRandomPoint still answers the origin for something
    // that is no WorldMesh.
    plain->scale = 3.0f;
    // Index 0, a negative index, an unused index and a non-mesh entity: every getter answers its
    // default.
    for (const std::string& e : {std::string("0"), std::string("-1"), std::string("99"), Index(plain)}) {
        EXPECT_EQ(Shown("MESH.GetDetailMap(" + e + ")"), ",0,0") << e;
        EXPECT_EQ(Shown("MESH.GetCubeMap(" + e + ")"), "") << e;
        EXPECT_EQ(Shown("MESH.GetNormalMap(" + e + ")"), "") << e;
        EXPECT_EQ(Shown("MESH.GetRandomPoint(" + e + ")"), "0,0,0") << e;
        // The setters on the same targets must run without error and change nothing.
        Run(("MESH.SetDetailMap(" + e + ", 'x') MESH.SetMeshGroup(" + e + ", 3) MESH.AddSpecularLight(" + e + ", " +
             e + ") MESH.ResetSpecularLights(" + e + ") MESH.SetSpecular(" + e + ") MESH.SetDefaultMaterial(" + e +
             ", 'm')")
                .c_str());
    }
}

TEST_F(MeshLibrary, LightingAndMeshGroup)
{
    WorldMesh* mesh = LevelMesh();
    Entity* plain = NewEntity();
    // Any entity: no second argument marks it unlit, true clears the mark.
    for (Entity* e : {static_cast<Entity*>(mesh), plain}) {
        Run(("MESH.SetLighting(" + Index(e) + ")").c_str());
        EXPECT_TRUE(e->flags & MESH_FLAG_UNLIT);
        Run(("MESH.SetLighting(" + Index(e) + ", true)").c_str());
        EXPECT_FALSE(e->flags & MESH_FLAG_UNLIT);
    }
    struct Case {
        const char* value;
        int stored;
    };
    // The group keeps only its low byte: 300 gives 44 (300 - 256), -1 gives 255, nil gives 0, and
    // 256.9 truncates to 256, whose low byte is 0.
    for (const Case& c : {Case{"300", 44}, Case{"7", 7}, Case{"-1", 255}, Case{"nil", 0}, Case{"256.9", 0}}) {
        // Reset before each case so the stored value shows the write.
        mesh->meshGroup = 99;
        Run(("MESH.SetMeshGroup(" + Index(mesh) + ", " + c.value + ")").c_str());
        EXPECT_EQ(mesh->meshGroup, c.stored) << c.value;
    }
}

TEST_F(MeshLibrary, RandomPointIsAScaledVertexWhereverTheMeshStands)
{
    WorldMesh* mesh = LevelMesh();
    mesh->scale = 2.0f;
    mesh->position = Vector3(100.0f, 50.0f, 25.0f);
    for (int i = 0; i < 20; ++i) {
        const std::string shown = Shown("MESH.GetRandomPoint(" + Index(mesh) + ")");
        // Each answer is one of the quad's four corners at scale 2; the mesh's position (100, 50,
        // 25) is never added.
        EXPECT_TRUE(shown == "0,0,0" || shown == "0,4,0" || shown == "0,4,4" || shown == "0,0,4") << shown;
    }
    // A WorldMesh with no vertices answers the origin.
    WorldMesh* empty = new WorldMesh();
    world.AddEntity(empty);
    EXPECT_EQ(Shown("MESH.GetRandomPoint(" + Index(empty) + ")"), "0,0,0");
}

TEST_F(MeshLibrary, SpecularSlotsTakeTwoEntitiesAndLoseADestroyedOne)
{
    WorldMesh* mesh = LevelMesh();
    WorldMesh* second = LevelMesh("wall");
    Entity* a = NewEntity();
    Entity* b = NewEntity();
    Entity* c = NewEntity();
    const std::string m = Index(mesh);
    auto add = [&](WorldMesh* target, const std::string& light) {
        Run(("MESH.AddSpecularLight(" + Index(target) + ", " + light + ")").c_str());
    };

    // An unlit mesh takes none.
    mesh->flags |= MESH_FLAG_UNLIT;
    add(mesh, Index(a));
    // The unlit flag kept light a out.
    EXPECT_EQ(mesh->specularLights[0], nullptr);
    mesh->flags &= ~MESH_FLAG_UNLIT;

    add(mesh, "0");
    add(mesh, "nil");
    // Index 0 and nil add nothing.
    EXPECT_EQ(mesh->specularLights[0], nullptr);
    add(mesh, Index(a));
    add(mesh, Index(b));
    add(mesh, Index(c));
    EXPECT_EQ(mesh->specularLights[0], a);
    // There are two slots: c, added third, is dropped because both are taken.
    EXPECT_EQ(mesh->specularLights[1], b);
    Run(("MESH.ResetSpecularLights(" + m + ")").c_str());
    EXPECT_EQ(mesh->specularLights[0], nullptr);
    EXPECT_EQ(mesh->specularLights[1], nullptr);

    // A destroyed entity leaves every slot that held it.
    add(mesh, Index(a));
    add(mesh, Index(b));
    add(second, Index(b));
    // Destroying b clears it from every mesh's slots, including the second mesh's slot 0.
    world.DestroyEntity(b);
    EXPECT_EQ(mesh->specularLights[0], a);
    EXPECT_EQ(mesh->specularLights[1], nullptr);
    EXPECT_EQ(second->specularLights[0], nullptr);
    // The freed slot takes the next one.
    add(mesh, Index(c));
    // Slot 1, freed by b's destruction, is the next free one and takes c.
    EXPECT_EQ(mesh->specularLights[1], c);
}

} // namespace

namespace {

// A wrong value after a name is the argument error, and nothing made from
// the name outlives the call (the leak checker of the sanitised build sees
// it otherwise).
TEST_F(MeshLibrary, AnArgumentErrorAfterANameLeavesNothingBehind)
{
    WorldMesh* mesh = LevelMesh();
    for (const std::string& call : {std::string("MESH.SetDefaultDetailMaps('Dust', {})"),
                                    "MESH.SetDetailMap(" + Index(mesh) + ", 'Grain', 1, {})"}) {
        // Each call must add exactly one alert, and that alert must carry Lua's "bad argument"
        // message.
        const size_t before = Alerts().size();
        gScript.DoString("%s", call.c_str());
        ASSERT_EQ(Alerts().size(), before + 1) << call;
        EXPECT_NE(Alerts().back().find("bad argument"), std::string::npos) << Alerts().back();
    }
    // The detail name shown is empty: neither 'Dust' nor 'Grain' from the failed calls was kept.
    EXPECT_EQ(Shown("MESH.GetDetailMap(" + Index(mesh) + ")"), ",1,1");
}

} // namespace

/*
 * Checks the demo game's emitter scripts. Every file in the source tree's emitter folder may use
 * only section/key pairs from a fixed list, and the folder must hold exactly the files in the case
 * table. The fixture first copies those files into the test tree. Each case is then attached to a
 * fresh effect and ticked, to see that it emits and whether its effect is deleted. KeysOf parses
 * each file line by line, and KnownKeys builds the allowed set once.
 */
#include "ParticleFXTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

namespace {

std::string Lower(std::string s)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Section and key pairs an emitter file may hold, lower-cased.
const std::set<std::string>& KnownKeys()
{
    // The set is built once, on the first call. Both "color/min.x" and "color/alphamin" are in it.
    static const std::set<std::string> keys = [] {
        std::set<std::string> out;
        for (const char* k : {"texture", "material", "warptex", "texanimfps", "type", "blendmode", "usecolorrange",
                              "userandomnormal", "depthtest", "evolve", "warp", "maxparticles", "spawnrate",
                              "killdist"})
            out.insert(std::string("general/") + k);
        for (const char* k : {"pos.x", "pos.y", "pos.z"})
            out.insert(std::string("editorposition/") + k);
        for (const char* section : {"posrange", "velocity", "velocityend", "color"})
            for (const char* k : {"min.x", "min.y", "min.z", "max.x", "max.y", "max.z"})
                out.insert(std::string(section) + "/" + k);
        for (const char* k : {"acceleration.x", "acceleration.y", "acceleration.z", "accelmax.x", "accelmax.y",
                              "accelmax.z"})
            out.insert(std::string("velocity/") + k);
        for (const char* k : {"alphamin", "alphamax", "alphamid", "fadetimemin", "fadetimemax", "velblendmin",
                              "velblendmax", "rotationmin", "rotationmax"})
            out.insert(std::string("color/") + k);
        for (const char* k : {"startsizemin", "startsizemax", "endsizemin", "endsizemax", "lifetimemin",
                              "lifetimemax", "immortal"})
            out.insert(std::string("sizelife/") + k);
        for (const char* k : {"thicknessmin", "thicknessmax", "lengthmin", "lengthmax"})
            out.insert(std::string("sparkemitter/") + k);
        return out;
    }();
    return keys;
}

// Every "key = value" line of the file as "section/key"; comments skipped.
std::vector<std::string> KeysOf(const std::filesystem::path& file)
{
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // The section is the text between '[' and the first ']', so "[General]" gives
            // "general".
            section = Lower(line.substr(1, line.find(']') - 1));
            continue;
        }
        // The key is the text before the first '=', with trailing spaces and tabs trimmed.
        // "SpawnRate = 5" under [General] gives "general/spawnrate". A line without '=' keeps the
        // whole line as its key.
        std::string key = line.substr(0, line.find('='));
        key.erase(key.find_last_not_of(" \t") + 1);
        out.push_back(section + "/" + Lower(key));
    }
    return out;
}

class ParticleFXDemoEmittersTest : public ParticleFXTest {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("ENGINE_SOURCE_DIR");
        // A set, non-empty ENGINE_SOURCE_DIR overrides the built-in default.
        demo = std::filesystem::path(source && *source ? source : ENGINE_SOURCE_DIR_DEFAULT) / "data/scripts/emitters";
        ParticleFXTest::SetUp();
        // Files of the same name in the tree are overwritten, so the tree holds the demo
        // definitions.
        for (const auto& entry : std::filesystem::directory_iterator(demo))
            std::filesystem::copy_file(entry.path(), tree / ("data/scripts/emitters/" + entry.path().filename().string()),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::path demo;
};

// The demo game's emitters use only keys the reader knows, and each one
// emits in a running effect; the burst finishes and its effect goes.
TEST_F(ParticleFXDemoEmittersTest, TheDemoEmittersReadAndRun)
{
    // Each case gives the expected emitter type and whether its effect is deleted after the ticks
    // below.
    const struct {
        const char* name;
        int type;
        bool finishes;
    } cases[] = {
        {"torch_fire.ini", 1, false},
        {"impact_sparks.ini", 2, true},
        {"chimney_smoke.ini", 1, false},
    };
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(demo)) {
        files++;
        for (const std::string& key : KeysOf(entry.path()))
            EXPECT_TRUE(KnownKeys().count(key)) << entry.path().filename() << ": " << key;
    }
    // A demo file added without a matching case fails here.
    EXPECT_EQ(files, int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleFX* fx = Spawn();
        EmitterDefinition* e = Attach(*fx, c.name);
        EXPECT_EQ(e->type, c.type);
        EXPECT_GT(e->textureName.Length(), 0);
        EXPECT_GT(e->killDistanceSquared, 0.0f);
        // The index is kept because fx may be freed once the effect is deleted.
        const int index = fx->index;
        fx->Tick(0.1f);
        EXPECT_GT(e->liveCount, 0);
        // Thirty more 0.1 s ticks make three seconds. Deletion is only queued, so
        // DeleteDelayedEntities must run before the lookup. A looping effect is still found
        // afterwards.
        for (int i = 0; i < 30; i++)
            fx->Tick(0.1f);
        world.DeleteDelayedEntities();
        EXPECT_EQ(world.GetEntityByIndex(index) == nullptr, c.finishes);
    }
}

}  // namespace

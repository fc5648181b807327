/*
 * Exercises MaterialSystem's texture table on the MaterialTestTree fixture, which supplies three
 * things. Data() places files below ../data, Started() gives a started system, and a recording
 * device logs CreateTexture and ReleaseResources calls. The tests cover name keying, file search
 * order, the shared notex fallback, frame sequences driven by Update, reference counting with
 * kKeep, cube-map single textures, in-memory textures, replacement and listing. Records outlive
 * unloading, and a reload fills the same record, so pointers held by a test stay comparable across
 * release and load.
 */
#include "MaterialTestTree.h"

#include "render/materials/Texture.h"

namespace {

using TextureManager = MaterialTestTree;

// Converts the engine String to std::string so that gtest can compare and print it.
std::string Path(const String& path)
{
    return path.Text();
}

TEST_F(TextureManager, NamesDifferingInCaseAndExtensionShareOneRecord)
{
    Data("textures/walls/brick.tga");
    MaterialSystem& system = Started();
    // Lookup ignores case and extension, so both calls find one record. That record counts two
    // references, while the device creates only one texture.
    Texture* first = system.LoadTexture(String("Walls/Brick.TGA"), 0, 0);
    Texture* second = system.LoadTexture(String("walls/brick"), 0, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->referenceCount, 2);
    EXPECT_EQ(device.Log().Count("CreateTexture"), 1);
    EXPECT_EQ(Path(first->fileName), "../data/textures/walls/brick.tga");
    EXPECT_EQ(first->dataSize, 6u);
    EXPECT_EQ(system.FindTexture(String("WALLS/BRICK")), first);
}

TEST_F(TextureManager, FileSearchOrder)
{
    TestWorldHooks world;
    MaterialSystem& system = Started();
    struct Case {
        const char* what;
        std::vector<std::string> files;  // below data/textures
        const char* level;
        const char* name;
        const char* found;  // below data/textures, null when not found
    } cases[] = {
        {"dds before tga", {"walls/a.dds", "walls/a.tga"}, "", "walls/a", "walls/a.dds"},
        {"tga before bmp", {"walls/b.bmp", "walls/b.tga"}, "", "walls/b", "walls/b.tga"},
        {"own folder first", {"walls/c.bmp", "items/c.dds"}, "", "walls/c", "walls/c.bmp"},
        {"models by file part", {"models/crate.tga"}, "", "props/wood/crate", "models/crate.tga"},
        {"backslashes split too", {"models/barrel.tga"}, "", "props\\barrel", "models/barrel.tga"},
        {"items before models", {"items/gun.tga", "models/gun.tga"}, "", "weapons/gun", "items/gun.tga"},
        {"the level's folder last", {"levels/demo/floor.tga"}, "demo", "any/floor", "levels/demo/floor.tga"},
        {"no level, no level folder", {"levels/demo/wall.tga"}, "", "any/wall", nullptr},
        {"missing", {}, "demo", "nowhere", nullptr},
    };
    // The system and its files persist across rows, so files from earlier rows remain. Every row
    // uses a different base name, so no earlier file can satisfy a later lookup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& file : c.files)
            Data("textures/" + file);
        // With level "" the levels/<level> folder is not searched. That is why "any/wall" fails
        // even though levels/demo/wall.tga exists.
        world.level = c.level;
        String out;
        const bool found = system.FindTextureFile(String(c.name), out);
        EXPECT_EQ(found, c.found != nullptr);
        EXPECT_EQ(system.TextureFileExists(String(c.name)), c.found != nullptr);
        if (c.found) {
            EXPECT_EQ(Path(out), std::string("../data/textures/") + c.found);
        }
    }
}

TEST_F(TextureManager, MissingFilesGiveTheSharedNotexWithoutAReference)
{
    Data("textures/special/notex.tga");
    MaterialSystem& system = Started();
    Texture* notex = system.GetDefaultTexture();
    ASSERT_NE(notex, nullptr);
    ASSERT_NE(notex->handle, 0u);
    ASSERT_NE(notex->handle, Texture::kNoHandle);
    // The fallback's count is recorded so the checks below can show that handing out notex for
    // missing names adds no references.
    const int32_t count = notex->referenceCount;

    EXPECT_EQ(system.LoadTexture(String("walls/missing"), 0, 0), notex);
    EXPECT_EQ(system.LoadTexture(String("walls/missing"), 0, 0), notex);
    EXPECT_EQ(notex->referenceCount, count);
    EXPECT_EQ(system.FindTexture(String("walls/missing")), nullptr);  // nothing kept for the name
    EXPECT_EQ(device.Log().Count("CreateTexture"), 0);

    // Callers release what they were handed: the count goes below 0 and the
    // texture, kept, stays loaded.
    const uint32_t handle = notex->handle;
    system.ReleaseTexture(notex, false);
    system.ReleaseTexture(notex, false);
    EXPECT_EQ(notex->referenceCount, count - 2);
    EXPECT_EQ(notex->handle, handle);
    EXPECT_EQ(device.Log().Count("ReleaseResources"), 0);
}

TEST_F(TextureManager, FrameSequencesAnimateWithTheMaterialTime)
{
    for (int i = 0; i < 4; i++)
        Data("textures/water_fps10_0" + std::to_string(i) + ".tga");
    MaterialSystem& system = Started();
    Texture* water = system.LoadTexture(String("water_fps10_00"), 0, 0);
    // Loading frame 00 pulls in all four numbered files. The "fps10" in the name sets a rate of 10
    // frames per second and turns on time animation.
    EXPECT_EQ(device.Log().Count("CreateTexture"), 4);
    ASSERT_EQ(water->frameCount, 4);
    EXPECT_EQ(water->frameRate, 10.0f);
    EXPECT_EQ(water->animatedByTime, 1u);
    EXPECT_EQ(water->flags & 0x2008u, 0x2008u);
    EXPECT_EQ(water->handle, water->frames[0]);
    EXPECT_EQ(Path(water->fileName), "../data/textures/water_fps10_00.tga");

    // At 10 fps, 0.35 s reaches 3.5 frames, so frame 3 shows. Another 0.10 s makes 4.5, which
    // wraps past the fourth frame back to frame 0.
    system.Update(0.35f);
    EXPECT_EQ(water->handle, water->frames[3]);
    system.Update(0.10f);
    EXPECT_EQ(water->handle, water->frames[0]);

    // Unloading gives every frame back, once.
    system.ReleaseTexture(water, true);
    EXPECT_EQ(device.Log().Count("ReleaseResources"), 4);
    // The second release finds nothing loaded and makes no further device calls.
    system.ReleaseTexture(water, true);
    EXPECT_EQ(device.Log().Count("ReleaseResources"), 4);
    system.Update(0.1f);  // no longer animated
    EXPECT_EQ(water->handle, 0u);

    // Loaded again, it animates again in the same record.
    EXPECT_EQ(system.LoadTexture(String("water_fps10_00"), 0, 0), water);
    EXPECT_EQ(water->frameCount, 4);
    EXPECT_EQ(water->animatedByTime, 1u);
}

TEST_F(TextureManager, FrameSequencesStopAtTheFirstGap)
{
    for (const char* frame : {"lava_00", "lava_01", "lava_03"})
        Data(std::string("textures/") + frame + ".tga");
    MaterialSystem& system = Started();
    Texture* lava = system.LoadTexture(String("lava_00"), 0, 0);
    // lava_02 is missing, so the sequence ends after lava_01 with two frames and lava_03 is not
    // part of it.
    EXPECT_EQ(lava->frameCount, 2);
    EXPECT_EQ(lava->animatedByTime, 0u);  // no "fps" in the name

    // Animated on request; a negative rate stays within the frames.
    system.AnimateTexture(String("lava_00"), -1.0f);
    system.Update(1.5f);
    // After 1.5 s at rate -1 the shown frame is frames[1], still one of the two. Once the
    // animation is stopped, Update leaves that frame in place.
    EXPECT_EQ(lava->handle, lava->frames[1]);
    EXPECT_EQ(system.StopTextureAnimation(String("lava_00")), lava);
    system.Update(1.0f);
    EXPECT_EQ(lava->handle, lava->frames[1]);

    // A sequence without its first frame is marked as not found.
    Texture* none = system.LoadTexture(String("smoke_00"), 0, 0);
    // Here the load returns its own record, flagged kNotLoadable with kNoHandle. This differs from
    // the shared notex handed out for "walls/missing" in the earlier test.
    EXPECT_NE(none, system.GetDefaultTexture());
    EXPECT_EQ(none->flags & Texture::kNotLoadable, Texture::kNotLoadable);
    EXPECT_EQ(none->handle, Texture::kNoHandle);
}

TEST_F(TextureManager, ReleasesUnloadAtTheLastReferenceUnlessKept)
{
    Data("textures/a.tga");
    Data("textures/kept.tga");
    MaterialSystem& system = Started();

    Texture* a = system.LoadTexture(String("a"), 0, 0);
    system.LoadTexture(String("a"), 0, 0);
    const uint32_t handle = a->handle;
    // With two references, the first release only decrements the count. The device sees
    // ReleaseResources only at the second, with "1" and the handle as arguments, after which
    // handle and fileData are cleared.
    system.ReleaseTexture(a, false);
    EXPECT_EQ(a->handle, handle);
    EXPECT_EQ(device.Log().Count("ReleaseResources"), 0);
    system.ReleaseTexture(a, false);
    EXPECT_EQ(device.Log().Args("ReleaseResources"), std::vector<std::string>{"1 " + std::to_string(handle)});
    EXPECT_EQ(a->handle, 0u);
    EXPECT_EQ(a->fileData, nullptr);
    EXPECT_EQ(system.FindTexture(String("a")), a);  // the record stays

    Texture* kept = system.LoadTexture(String("kept"), Texture::kKeep, 0);
    // kKeep stops a release passing false from unloading, even at count 0. Passing true unloads
    // the texture and clears its flags.
    system.ReleaseTexture(kept, false);
    EXPECT_NE(kept->handle, 0u);
    EXPECT_EQ(kept->referenceCount, 0);
    system.ReleaseTexture(kept, true);
    EXPECT_EQ(kept->handle, 0u);
    EXPECT_EQ(kept->flags, 0u);  // only the frame flag survives unloading

    // The next load fills the same record again.
    EXPECT_EQ(system.LoadTexture(String("kept"), 0, 0), kept);
    EXPECT_NE(kept->handle, 0u);
    EXPECT_EQ(kept->referenceCount, 1);
    EXPECT_TRUE(device.IsLiveTexture(kept->handle));
}

TEST_F(TextureManager, SingleTexturesAreCubeMapsKeyedByTheExactName)
{
    Data("textures/sky/cube.dds");
    MaterialSystem& system = Started();
    // LoadSingleTexture keys the record by the name exactly as given, so a lowercase lookup
    // misses. The 0x10 passed in the flags is kept on the record.
    Texture* cube = system.LoadSingleTexture(String("Sky/Cube.dds"), 0x10, 0);
    EXPECT_EQ(cube->format, Texture::kCubeMap);
    EXPECT_EQ(cube->flags & 0x10u, 0x10u);
    EXPECT_EQ(system.FindTexture(String("sky/cube.dds")), nullptr);  // kept under "Sky/Cube.dds"
    EXPECT_EQ(system.LoadSingleTexture(String("Sky/Cube.dds"), 0, 0), cube);
    EXPECT_EQ(cube->referenceCount, 2);
    EXPECT_EQ(device.Log().Count("CreateTexture"), 1);

    // A missing one stays in the table, marked, and is not searched again.
    Texture* missing = system.LoadSingleTexture(String("sky/none"), 0, 0);
    EXPECT_NE(missing, system.GetDefaultTexture());
    EXPECT_EQ(missing->flags & Texture::kNotLoadable, Texture::kNotLoadable);
    EXPECT_EQ(missing->handle, Texture::kNoHandle);
    Data("textures/sky/none.dds");
    // The kNotLoadable record is returned as is, so the file added afterwards is never loaded.
    EXPECT_EQ(system.LoadSingleTexture(String("sky/none"), 0, 0), missing);
    EXPECT_EQ(missing->handle, Texture::kNoHandle);
}

TEST_F(TextureManager, TexturesMadeInMemory)
{
    MaterialSystem& system = Started();
    struct Case {
        const char* name;
        int width, height, bits;
        uint32_t size, madeFlags;
    } cases[] = {
        {"target32", 16, 8, 32, 512, 0x802},
        {"target24", 5, 3, 24, 45, 0x1002},
        {"target4", 3, 3, 4, 4, 0x1002},  // 4.5 bytes, the fraction dropped
    };
    // dataSize is width*height*bits/8, rounded down: 16*8*32/8 = 512, 5*3*24/8 = 45 and 3*3*4/8 =
    // 4. The expected flags differ between the 32-bit row and the others, and the caller's 0x100
    // is added to each.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* t = system.CreateTexture(String(c.name), c.width, c.height, c.bits, 0x100);
        EXPECT_EQ(t->dataSize, c.size);
        EXPECT_EQ(t->flags, c.madeFlags | 0x100);
        EXPECT_EQ(t->width, c.width);
        EXPECT_NE(t->handle, 0u);
        for (uint32_t i = 0; i < t->dataSize; i++)
            ASSERT_EQ(t->fileData[i], 0);
    }
    // A device that fails still hands the record back.
    device.FailNext("CreateTexture");
    Texture* failed = system.CreateTexture(String("broken.tga"), 4, 4, 32, 0);
    EXPECT_EQ(failed->handle, 0u);
    // The ".tga" is dropped from the key, so "broken" finds the failed record.
    EXPECT_EQ(system.FindTexture(String("broken")), failed);
}

TEST_F(TextureManager, ReplaceTextureLoadsAnotherFileOnlyWhenItDiffers)
{
    Data("textures/signs/open.tga");
    Data("textures/signs/closed.tga");
    MaterialSystem& system = Started();
    Texture* sign = system.LoadTexture(String("signs/open"), 0, 0);
    const uint32_t handle = sign->handle;
    device.Log().Clear();

    // Names that are equal apart from case count as the same file, so nothing reaches the device.
    EXPECT_EQ(system.ReplaceTexture(String("signs/open"), String("SIGNS/OPEN")), sign);
    EXPECT_EQ(device.Log().Names(), "");

    EXPECT_EQ(system.ReplaceTexture(String("Signs/Open"), String("signs/closed")), sign);
    // A different file releases the old handle first and then creates the new texture in the same
    // record.
    EXPECT_EQ(device.Log().Names(), "ReleaseResources CreateTexture");
    EXPECT_EQ(device.Log().Args("ReleaseResources")[0], "1 " + std::to_string(handle));
    EXPECT_EQ(Path(sign->fileName), "../data/textures/signs/closed.tga");

    // An unknown source name and a replacement file that is not found both yield nullptr.
    EXPECT_EQ(system.ReplaceTexture(String("signs/unknown"), String("signs/closed")), nullptr);
    EXPECT_EQ(system.ReplaceTexture(String("signs/open"), String("signs/none")), nullptr);
}

TEST_F(TextureManager, ListTexturesNamesCreatedTextures)
{
    MaterialSystem& system = Started();
    system.CreateTexture(String("shot"), 4, 2, 32, 0);
    Array<String> lines;
    system.ListTextures(lines);
    bool listed = false;
    for (const String& line : lines) {
        // Created textures are listed as "name - WxH (bits)". No notex.tga is supplied here, so
        // notex must not appear in the list.
        listed |= Path(line) == "shot - 4x2 (32)";
        EXPECT_NE(Path(line).rfind("notex ", 0), 0u) << "notex has no file here";
    }
    EXPECT_TRUE(listed);
}

}  // namespace

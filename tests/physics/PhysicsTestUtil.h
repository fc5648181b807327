#pragma once

#include "physics/kit/KitBody.h"
#include "physics/kit/KitShape.h"
#include "script/Script.h"
#include "world/WorldMesh.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// Opens gScript with a Game_GetMsg that records every game message as
// "NAME,arg,arg..." in the global table MSGS.
class ScriptedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gScript.Init());
        gScript.DoString("MSGS = {}\n"
                         "function Game_GetMsg(name, ...)\n"
                         "  local t = {name}\n"
                         "  for i = 1, table.getn(arg) do t[i + 1] = tostring(arg[i]) end\n"
                         "  table.insert(MSGS, table.concat(t, ','))\n"
                         "end");
    }
    void TearDown() override { gScript.Close(); }

    std::vector<std::string> Messages()
    {
        std::vector<std::string> out;
        ScriptValue t = gScript.GetGlobals().GetField("MSGS");
        for (int i = 1; i <= t.GetN(); ++i)
            out.push_back(t.GetIndex(i).ToString());
        return out;
    }
};

// A working directory below a fresh temporary folder, so that "../Data"
// lands in the folder; the old directory comes back at the end.
class TempWorkDir {
public:
    TempWorkDir()
    {
        static int serial = 0;
        root = "/tmp/physics_tests_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
        std::error_code error;
        std::filesystem::create_directories(root + "/bin", error);
        if (error)
            root.clear();
        char buffer[4096];
        old = getcwd(buffer, sizeof(buffer)) ? buffer : "/";
        if (!root.empty() && chdir((root + "/bin").c_str()) != 0)
            root.clear();
    }
    ~TempWorkDir()
    {
        if (chdir(old.c_str()) != 0)
            return;
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    std::string Path(const std::string& relative) const { return root + "/" + relative; }

    std::string root;
    std::string old;
};

// A square of two triangles in the plane y = height, facing up.
inline WorldMesh* MakeFloorMesh(const char* name, float half = 10.0f, float height = 0.0f)
{
    WorldMesh* m = new WorldMesh();
    m->name = String(name);
    const float xz[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (auto& p : xz) {
        MeshVertex v{};
        v.x = p[0];
        v.y = height;
        v.z = p[1];
        m->vertices.Push(v);
    }
    const uint16_t idx[6] = {0, 2, 1, 0, 3, 2};
    for (uint16_t i : idx)
        m->indices.Push(i);
    m->worldBox = AABB(Vector3(-half, height, -half), Vector3(half, height, half));
    return m;
}

// The eight corners of the box from min to max: bit 0 of the index picks
// max.x, bit 1 max.y, bit 2 max.z.
inline Array<Vector3> BoxCorners(const Vector3& min, const Vector3& max)
{
    Array<Vector3> corners;
    for (int i = 0; i < 8; ++i)
        corners.Push(Vector3(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z));
    return corners;
}

// A closed box mesh of the given size, centred on the origin.
inline WorldMesh* MakeBoxMesh(const char* name, float x, float y, float z)
{
    WorldMesh* m = new WorldMesh();
    m->name = String(name);
    m->fileName = String("level.pkg");
    for (int i = 0; i < 8; ++i) {
        MeshVertex v{};
        v.x = i & 1 ? x * 0.5f : -x * 0.5f;
        v.y = i & 2 ? y * 0.5f : -y * 0.5f;
        v.z = i & 4 ? z * 0.5f : -z * 0.5f;
        m->vertices.Push(v);
    }
    const uint16_t faces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    for (uint16_t i : faces)
        m->indices.Push(i);
    return m;
}

inline KitBody* MakeBox(const Vector3& position, float half = 0.5f, uint32_t filterInfo = 4)
{
    KitBodyInfo info;
    info.shape = KitShape::CreateBox(Vector3(half, half, half));
    info.position = position;
    info.mass = 10.0f;
    info.filterInfo = filterInfo;
    return new KitBody(info);
}

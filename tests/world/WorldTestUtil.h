#pragma once

#include "core/Array.h"
#include "fs/MemFile.h"
#include "world/World.h"
#include "world/PhysicsHooks.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// Makes a World the one the entities under test belong to.
class TestWorldHost : public WorldHost {
public:
    World* GetWorld() override { return world; }
    World* world = nullptr;
};

// A fixture whose World is the one its entities belong to, released after
// each test.
class HostedWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.world = &world;
        gWorldHost = &host;
    }
    void TearDown() override {
        world.Release();
        gWorldHost = nullptr;
    }
    World world;
    TestWorldHost host;
};

// Physics hooks that answer every required call with nothing; fakes derive
// from it and override what their test watches.
class NullPhysicsHooks : public PhysicsHooks {
public:
    bool HasPhysicsEngine() override { return true; }
    PhysicsObject* CreatePhysicsObject(World*, Entity*, const Vector3&, const Quaternion&, int, float, int,
                                       bool) override {
        return nullptr;
    }
    void DeletePhysicsObject(PhysicsObject*) override {}
    bool SavePhysicsObject(PhysicsObject*, Stream&) override { return false; }
    bool LoadPhysicsObject(PhysicsObject*, Stream&) override { return false; }
    Glass* GetGlass(PhysicsObject*) override { return nullptr; }
    bool SeesPoint(World*, PhysicsObject*, const Vector3&) override { return false; }
    bool SeesEntity(World*, PhysicsObject*, PhysicsObject*) override { return false; }
    void DeletePhysicsWorld(PhysicsWorld*) override {}
    void RemoveMesh(PhysicsWorld*, WorldMesh*) override {}
};

// A directory under /tmp with a lower-case name (the path space lower-cases
// what it opens for reading), removed with its files at the end.
class TempDir {
public:
    TempDir() {
        static int serial = 0;
        path = "/tmp/world_tests_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
        std::error_code error;
        std::filesystem::create_directories(path, error);
        if (error) {
            path.clear();
        }
    }
    ~TempDir() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::string File(const char* name) const { return path + "/" + name; }

    std::string path;
};

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) {
            bytes.push_back(static_cast<uint8_t>(c));
        }
        std::fclose(f);
    }
    return bytes;
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, size_t count) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (count > 0) {
            std::fwrite(bytes.data(), 1, count, f);
        }
        std::fclose(f);
    }
}

// A memory stream over a buffer the test owns.
class BufferStream {
public:
    explicit BufferStream(int capacity = 4096) : buffer(capacity, 0) {
        file.Attach(buffer.data(), 0, false, capacity);
    }
    // Reopens the written bytes for reading from the start.
    void Rewind() {
        int n = file.Tell();
        file.Attach(buffer.data(), n, false, n);
    }
    int Written() { return file.Tell(); }

    std::vector<uint8_t> buffer;
    MemFile file;
};

inline void SetVertex(WorldMesh& mesh, int i, float x, float y, float z) {
    mesh.vertices[i].x = x;
    mesh.vertices[i].y = y;
    mesh.vertices[i].z = z;
    for (float& r : mesh.vertices[i].rest) {
        r = 0.25f * static_cast<float>(i);
    }
}

// An axis-aligned box of 8 vertices and 12 triangles, wound clockwise seen
// from outside (the winding level zones use).
inline WorldMesh* MakeBoxMesh(const char* name, float x0, float y0, float z0, float x1, float y1, float z1) {
    WorldMesh* mesh = new WorldMesh();
    mesh->name = String(name);
    mesh->vertices.Resize(8);
    for (int i = 0; i < 8; i++) {
        SetVertex(*mesh, i, (i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0);
    }
    // Counter-clockwise seen from outside, then reversed below.
    static const uint16_t ccw[36] = {
        0, 2, 3, 0, 3, 1,  // z0 face (-z)
        4, 5, 7, 4, 7, 6,  // z1 face (+z)
        0, 1, 5, 0, 5, 4,  // y0 face (-y)
        2, 6, 7, 2, 7, 3,  // y1 face (+y)
        0, 4, 6, 0, 6, 2,  // x0 face (-x)
        1, 3, 7, 1, 7, 5,  // x1 face (+x)
    };
    for (int t = 0; t < 12; t++) {
        mesh->indices.Push(ccw[3 * t]);
        mesh->indices.Push(ccw[3 * t + 2]);
        mesh->indices.Push(ccw[3 * t + 1]);
    }
    mesh->ComputeBounds();
    return mesh;
}

// A flat quad of two triangles in the plane x = x0.
inline WorldMesh* MakeQuadMesh(const char* name, float x0) {
    WorldMesh* mesh = new WorldMesh();
    mesh->name = String(name);
    mesh->vertices.Resize(4);
    SetVertex(*mesh, 0, x0, 0, 0);
    SetVertex(*mesh, 1, x0, 2, 0);
    SetVertex(*mesh, 2, x0, 2, 2);
    SetVertex(*mesh, 3, x0, 0, 2);
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    for (uint16_t i : idx) {
        mesh->indices.Push(i);
    }
    mesh->ComputeBounds();
    return mesh;
}

// A package file of objects, written as the package reader expects it:
// the name table (package name, then class and object names), the entries,
// then each object's own data.
inline void WritePackage(const std::string& path, std::vector<Object*> objects) {
    std::vector<std::vector<uint8_t>> data;
    for (Object* o : objects) {
        BufferStream s(16384);
        o->Save(s.file);
        data.emplace_back(s.buffer.begin(), s.buffer.begin() + s.Written());
    }
    std::vector<uint8_t> bytes;
    auto u32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; i++) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    auto str = [&](const char* s) {
        u32(static_cast<uint32_t>(std::strlen(s) + 1));
        bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
    };
    u32(static_cast<uint32_t>(1 + 2 * objects.size()));
    str("package");
    for (Object* o : objects) {
        str(o->GetClassName());
        str(o->name.c_str());
    }
    u32(static_cast<uint32_t>(objects.size()));
    // Entry records are 20 bytes; the data follows them in order.
    uint32_t offset = static_cast<uint32_t>(bytes.size() + 20 * objects.size());
    for (size_t i = 0; i < objects.size(); i++) {
        u32(0);
        u32(static_cast<uint32_t>(1 + 2 * i));
        u32(static_cast<uint32_t>(2 + 2 * i));
        u32(static_cast<uint32_t>(data[i].size()));
        u32(offset);
        offset += static_cast<uint32_t>(data[i].size());
    }
    for (const std::vector<uint8_t>& d : data) {
        bytes.insert(bytes.end(), d.begin(), d.end());
    }
    WriteFileBytes(path, bytes, bytes.size());
}

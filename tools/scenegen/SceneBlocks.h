#pragma once

// The blocks of a scene file, written through SceneWriter. Each description
// holds the values of one block; optional fields follow the writer's
// version as the format gates them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SceneWriter.h"

struct SceneVec {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Angle in radians about an axis (as written, not normalised).
struct SceneRotation {
    float angle = 0.0f;
    SceneVec axis{0.0f, 0.0f, 1.0f};
};

struct ScenePrimitive {
    std::string type = "SphericalPrimitive";
    std::string name = "prim";
    float mass = 0.0f;
    SceneRotation rotation;
    SceneVec translation;
    uint32_t collisionMask = 0;
    float radius = 0.5f;        // spheres
    std::string geometry;       // geometric primitives
    bool convex = false;        // geometric primitives
    bool collisionsDisabled = false;
};

struct SceneBody {
    std::string name = "body";
    float elasticity = 0.4f;
    float staticFriction = 0.5f;
    float dynamicFriction = 0.3f;
    SceneRotation rotation;
    SceneVec translation;
    SceneVec linearVelocity;
    SceneVec angularVelocity;
    bool collisionsDisabled = false;
    bool active = true;
    SceneVec displacement;
    std::string displayBody; // written when not empty
    std::vector<ScenePrimitive> primitives;
};

struct SceneCollection {
    std::string name = "bodies";
    std::vector<SceneBody> bodies;
    std::vector<std::pair<std::string, std::string>> noCollision;
};

struct SceneSubspace {
    std::string name = "space";
    SceneVec gravity{0.0f, 0.0f, -9.81f};
    float tolerance = 0.1f;
    bool hasDeactivator = false;
};

struct SceneGeometry {
    std::string name = "mesh";
    std::vector<SceneVec> vertices;
    std::vector<int32_t> indices; // three a triangle
};

struct SceneSpring {
    std::string name = "spring";
    std::string bodyA, bodyB; // bodyB empty: one body (version above 1349)
    SceneVec pointA, pointB;
    float strength = 50.0f, restLength = 1.0f, damping = 0.1f;
};

// Writers of the blocks, each from its opening keyword to its end keyword.
void WriteWorldBegin(SceneWriter& w, const std::string& name, float scale = 1.0f);
void WriteWorldEnd(SceneWriter& w);
void WriteGeometry(SceneWriter& w, const SceneGeometry& g);
void WriteSubspaceBegin(SceneWriter& w, const SceneSubspace& s);
void WriteSubspaceEnd(SceneWriter& w);
void WriteCollection(SceneWriter& w, const SceneCollection& c);
void WriteBody(SceneWriter& w, const SceneBody& b);
void WritePrimitive(SceneWriter& w, const ScenePrimitive& p);
void WriteSpring(SceneWriter& w, const SceneSpring& s);
// A FastConstraintSolver: its constraint blocks go between the two calls.
void WriteSolverBegin(SceneWriter& w, const std::string& name);
void WriteSolverEnd(SceneWriter& w);

// Shapes as geometry.
SceneGeometry BoxGeometry(const std::string& name, SceneVec min, SceneVec max);
// A closed, uneven rock around the origin of rings x segments vertices.
SceneGeometry RockGeometry(const std::string& name, int rings, int segments, float radius);
// A flat grid of triangles (2 per cell), for big meshes.
SceneGeometry GridGeometry(const std::string& name, int cellsX, int cellsY, float cell);

// A one-subspace scene: the geometries, then the collection.
std::vector<uint8_t> WriteScene(bool binary, int version, const std::vector<SceneGeometry>& geometries,
                                const SceneCollection& collection, const SceneSubspace& subspace = SceneSubspace());

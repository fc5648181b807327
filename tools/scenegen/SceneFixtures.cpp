/*
 * Builds the byte images of the scenegen fixture scenes, each in the ASCII or binary encoding the
 * caller picks and all at writer version 1370. TestScene and BigMeshScene hand whole geometry
 * lists and a body collection to WriteScene. SampleScene drives a SceneWriter block by block, so
 * it can place markers, a display world, collision groups and a spring between calls whose begins
 * and ends nest as world, subspace, then solver. AllSceneFiles pairs each image with the file name
 * main writes it under.
 */
#include "SceneFixtures.h"
#include "SceneJoints.h"

#include "SceneBlocks.h"

namespace {

// A body with one GeometricPrimitive that refers to its geometry by name and collides in mask 1;
// position, mass and everything else keep their defaults.
SceneBody FixedMeshBody(const std::string& name, const std::string& geometry)
{
    SceneBody b;
    b.name = name;
    ScenePrimitive p;
    p.type = "GeometricPrimitive";
    p.name = name + "_prim";
    p.geometry = geometry;
    p.collisionMask = 1;
    b.primitives.push_back(p);
    return b;
}

} // namespace

std::vector<uint8_t> TestScene(bool binary)
{
    SceneCollection c;
    c.bodies.push_back(FixedMeshBody("rock", "rock_mesh"));
    c.bodies.push_back(FixedMeshBody("wall", "wall_mesh"));
    return WriteScene(binary, 1370,
                      {RockGeometry("rock_mesh", 10, 12, 2.0f), BoxGeometry("wall_mesh", {-4, -0.5f, 0}, {4, 0.5f, 3})},
                      c);
}

std::vector<uint8_t> BigMeshScene(bool binary, int triangles)
{
    int cellsX = 100;
    // Two triangles per grid cell, so the count is rounded down to whole rows: 50100 triangles
    // give 50100 / 200 = 250 rows, that is 50000 triangles, and fewer than 200 give no rows.
    int cellsY = triangles / (2 * cellsX);
    SceneCollection c;
    c.bodies.push_back(FixedMeshBody("ground", "grid"));
    return WriteScene(binary, 1370, {GridGeometry("grid", cellsX, cellsY, 1.0f)}, c);
}

std::vector<uint8_t> SampleScene(bool binary)
{
    SceneWriter w(binary, 1370);
    WriteWorldBegin(w, "sample world");
    w.Keyword("BEGIN_DISPLAY_WORLD").String("display").Keyword("END_DISPLAY_WORLD");
    WriteGeometry(w, BoxGeometry("crate", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
    WriteGeometry(w, RockGeometry("rock", 4, 6, 1.0f));
    w.Keyword("BEGIN_MARKER_LIST").String("spots");
    w.Keyword("BEGIN_MARKER").String("spawn").Keyword("TRANSLATION").Vector(1, 2, 3);
    w.Keyword("ROTATION").Rotation(1.5707964f, 0, 0, 1).Keyword("END_MARKER");
    w.Keyword("END_MARKER_LIST");
    SceneSubspace s;
    s.hasDeactivator = true;
    WriteSubspaceBegin(w, s);
    SceneCollection c;
    SceneBody ground = FixedMeshBody("ground", "rock");
    c.bodies.push_back(ground);
    SceneBody ball;
    ball.name = "ball";
    ball.translation = {0, 0, 5};
    ball.linearVelocity = {1, 0, 0};
    ScenePrimitive sphere;
    sphere.name = "ball_prim";
    sphere.mass = 2.0f;
    sphere.collisionMask = 1;
    ball.primitives.push_back(sphere);
    c.bodies.push_back(ball);
    SceneBody crate;
    crate.name = "crate";
    crate.translation = {3, 0, 2};
    crate.displacement = {0.5f, 0, 0};
    crate.displayBody = "crate_display";
    ScenePrimitive box;
    box.type = "GeometricPrimitive";
    box.name = "crate_box";
    box.mass = 5.0f;
    box.geometry = "crate";
    box.collisionMask = 2;
    crate.primitives.push_back(box);
    // A copy of the box, so the hull keeps its type, mass 5 and mask 2 and changes only its name,
    // geometry, convexity and offset.
    ScenePrimitive hull = box;
    hull.name = "crate_hull";
    hull.geometry = "rock";
    hull.convex = true;
    hull.translation = {0, 0, 1};
    crate.primitives.push_back(hull);
    c.bodies.push_back(crate);
    c.noCollision.push_back({"ball", "crate"});
    WriteCollection(w, c);
    w.Keyword("BEGIN_ENABLED_COLLISION_GROUPS").String("groups");
    // The group numbers 1 and 2 are the collisionMask values the primitives above use.
    w.Keyword("COLLISIONS_ENABLED").Keyword("GROUP").Unsigned(1).Keyword("GROUP").Unsigned(2);
    w.Keyword("END_ENABLED_COLLISION_GROUPS");
    SceneSpring spring;
    spring.bodyA = "ball";
    spring.bodyB = "crate";
    WriteSpring(w, spring);
    WriteSolverBegin(w, "solver");
    WriteSolverEnd(w);
    WriteSubspaceEnd(w);
    WriteWorldEnd(w);
    return w.Bytes();
}

std::vector<SceneFile> AllSceneFiles()
{
    // BigMeshScene is not part of this set, and the player scene is written in ASCII only.
    return {
        {"test.hke", TestScene(false)},
        {"test_binary.hke", TestScene(true)},
        {"sample.hke", SampleScene(false)},
        {"sample_binary.hke", SampleScene(true)},
        {"joints.hke", JointScene(false, 1370)},
        {"joints_binary.hke", JointScene(true, 1370)},
        {"player.hke", PlayerScene(false)},
    };
}

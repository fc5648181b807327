/*
 * Builds small triangle meshes in code and checks what Decal::PlaceOriented cuts out of them,
 * which triangles it keeps under each DecalType setting, where it stops, which targets it refuses,
 * and how Decal::Tick ages and fades a decal. MeshOf turns a triangle list into a WorldMesh with
 * bounds, and the fixture holds one DecalType and one DecalSystem that every decal from Make
 * points at. Table-driven cases therefore set the type's fields first and only then make and place
 * a fresh decal.
 */
#include "render/effects/Decal.h"
#include "render/effects/DecalSystem.h"
#include "render/effects/DecalType.h"
#include "world/WorldMesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Tri {
    Vector3 a, b, c;
};

// A world mesh of the given triangles, at the origin.
std::unique_ptr<WorldMesh> MeshOf(const std::vector<Tri>& tris)
{
    auto mesh = std::make_unique<WorldMesh>();
    // Triangles share no vertices: triangle k gets vertices 3k, 3k+1 and 3k+2, and the index
    // buffer just counts up. The uint16_t index limits a mesh to 65536 vertices, and 1000
    // triangles need only 3000.
    mesh->vertices.Resize(static_cast<int>(tris.size() * 3));
    int i = 0;
    for (const Tri& t : tris) {
        for (const Vector3& p : {t.a, t.b, t.c}) {
            mesh->vertices[i] = MeshVertex{p.x, p.y, p.z, {}};
            mesh->indices.Push(static_cast<uint16_t>(i++));
        }
    }
    // Bounds are computed only after every vertex is written, so they cover the whole mesh.
    mesh->ComputeBounds();
    return mesh;
}

// A triangle in the plane z = 0 facing +z (counter-clockwise seen from +z).
Tri Up(float x0, float y0, float x1, float y1)
{
    // A right triangle with its legs along +x and +y from (x0, y0); Up(-0.2f, -0.2f, 0.2f, 0.2f)
    // has corners (-0.2, -0.2), (0.2, -0.2) and (-0.2, 0.2) and an area of 0.08.
    return {Vector3(x0, y0, 0), Vector3(x1, y0, 0), Vector3(x0, y1, 0)};
}

Tri Flipped(const Tri& t)
{
    // Swapping the last two corners reverses the winding and keeps the same place and area, so
    // only the facing differs.
    return {t.a, t.c, t.b};
}

class DecalGeometry : public ::testing::Test {
protected:
    // A decal box of side 1 centred on the origin, projected down onto z = 0.
    bool PlaceAtOrigin(Decal& decal, Entity& mesh)
    {
        return decal.PlaceOriented(&mesh, Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 1, 0));
    }

    std::unique_ptr<Decal> Make()
    {
        return std::make_unique<Decal>(&type, &system);
    }

    DecalType type;
    // Both members are destroyed after the test body, so they outlive every decal Make hands out.
    DecalSystem system{nullptr};
};

TEST_F(DecalGeometry, CutTrianglesStayInTheBoxWithTexCoordsFromTheirPlace)
{
    // A 4 x 4 square of two triangles under a 1 x 1 box.
    auto mesh = MeshOf({{Vector3(-2, -2, 0), Vector3(2, -2, 0), Vector3(2, 2, 0)},
                        {Vector3(-2, -2, 0), Vector3(2, 2, 0), Vector3(-2, 2, 0)}});
    auto decal = Make();
    ASSERT_TRUE(PlaceAtOrigin(*decal, *mesh));
    ASSERT_GT(decal->vertexCount, 0);
    EXPECT_EQ(decal->vertexCount % 3, 0);
    EXPECT_EQ(decal->parent, mesh.get());
    float area = 0.0f;
    for (int i = 0; i < decal->vertexCount; i++) {
        const EffectVertex& v = decal->vertices[i];
        // Texture coordinates come from the position inside the box: u follows y and v follows x,
        // shifted by half the side so -0.5..0.5 maps to 0..1. A cut corner at (0.5, -0.5) gets u 0
        // and v 1.
        EXPECT_NEAR(v.u, v.y + 0.5f, 1e-4f);
        EXPECT_NEAR(v.v, v.x + 0.5f, 1e-4f);
        EXPECT_GE(v.u, -1e-3f);
        EXPECT_LE(v.u, 1.0f + 1e-3f);
        EXPECT_GE(v.v, -1e-3f);
        EXPECT_LE(v.v, 1.0f + 1e-3f);
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
        // Each third vertex closes a triangle, and half its cross product's length is added, so
        // the cut pieces must tile the 1 x 1 footprint exactly once.
        if (i % 3 == 2) {
            const Vector3 a = VertexPosition(decal->vertices[i - 2]);
            area += 0.5f * Vector3::Cross(VertexPosition(decal->vertices[i - 1]) - a, VertexPosition(v) - a).Length();
        }
    }
    EXPECT_NEAR(area, 1.0f, 1e-3f);  // exactly the box's footprint
}

TEST_F(DecalGeometry, WhichTrianglesAreTaken)
{
    struct Case {
        const char* what;
        std::vector<Tri> tris;
        uint8_t cutTris;
        float cullBackFaces;
        float zScale;
        int vertices;  // -1: any number above 0
    } cases[] = {
        {"whole when CutTris is off, even partly outside", {Up(-0.25f, -0.25f, 3, 3)}, 0, -1.0f, 0.0f, 3},
        {"behind one side plane though straddling another", {Up(0.6f, -3, 3, 3)}, 1, -1.0f, 0.0f, 0},
        {"behind one side plane, CutTris off", {Up(0.6f, -3, 3, 3)}, 0, -1.0f, 0.0f, 0},
        {"no depth limit without ZScale",
         {{Vector3(-0.2f, -0.2f, 50), Vector3(0.2f, -0.2f, 50), Vector3(-0.2f, 0.2f, 50)}}, 0, -1.0f, 0.0f, 3},
        {"beyond the depth with ZScale",
         {{Vector3(-0.2f, -0.2f, 50), Vector3(0.2f, -0.2f, 50), Vector3(-0.2f, 0.2f, 50)}}, 0, -1.0f, 1.0f, 0},
        {"CullBackFaces -1 takes both windings", {Up(-0.2f, -0.2f, 0.2f, 0.2f), Flipped(Up(-0.2f, -0.2f, 0.2f, 0.2f))},
         0, -1.0f, 0.0f, 6},
        // The projection axis points down (-z): a face up is against it.
        {"CullBackFaces 0 drops faces against the axis",
         {Up(-0.2f, -0.2f, 0.2f, 0.2f), Flipped(Up(-0.2f, -0.2f, 0.2f, 0.2f))}, 0, 0.0f, 0.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        type.cutTris = c.cutTris;
        type.cullBackFaces = c.cullBackFaces;
        type.zScale = c.zScale;
        auto mesh = MeshOf(c.tris);
        auto decal = Make();
        // Placement reports success exactly when it kept some vertices.
        EXPECT_EQ(PlaceAtOrigin(*decal, *mesh), c.vertices > 0);
        EXPECT_EQ(decal->vertexCount, c.vertices);
    }
    // The whole triangle keeps corners outside 0..1.
    type = DecalType();
    type.cutTris = 0;
    auto mesh = MeshOf({Up(-0.25f, -0.25f, 3, 3)});
    auto decal = Make();
    ASSERT_TRUE(PlaceAtOrigin(*decal, *mesh));
    // Vertex 1 is the uncut corner (3, -0.25), so v = x + 0.5 = 3.5, far outside 0..1.
    EXPECT_FLOAT_EQ(decal->vertices[1].v, 3.5f);
}

TEST_F(DecalGeometry, StopsAfterMoreThan2044Vertices)
{
    // Each triangle lies wholly inside the box, so each one adds all three of its vertices uncut.
    std::vector<Tri> tris(1000, Up(-0.1f, -0.1f, 0.1f, 0.1f));
    auto mesh = MeshOf(tris);
    auto decal = Make();
    ASSERT_TRUE(PlaceAtOrigin(*decal, *mesh));
    // The limit is checked after each triangle: 681 triangles give 2043 vertices, which is still
    // within 2044, and the 682nd brings 2046, which is over it, so the placement stops there with
    // the other 318 triangles left out.
    EXPECT_EQ(decal->vertexCount, 2046);
}

TEST_F(DecalGeometry, RefusedTargetsAndASecondPlacement)
{
    auto mesh = MeshOf({Up(-0.2f, -0.2f, 0.2f, 0.2f)});
    auto decal = Make();
    Entity plain;
    // A plain Entity is refused, and so is a mesh with render pass 2; neither refusal sets a
    // parent.
    EXPECT_FALSE(PlaceAtOrigin(*decal, plain));
    EXPECT_EQ(decal->parent, nullptr);
    mesh->renderPass = 2;
    EXPECT_FALSE(PlaceAtOrigin(*decal, *mesh));
    EXPECT_EQ(decal->parent, nullptr);

    mesh->renderPass = 1;
    ASSERT_TRUE(PlaceAtOrigin(*decal, *mesh));
    // Already a child: the new frame is kept, without geometry.
    EXPECT_TRUE(decal->PlaceOriented(mesh.get(), Vector3(5, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0),
                                     Vector3(0, 1, 0)));
    // The second placement sets the frame's translation row to the new centre but adds no
    // triangles.
    EXPECT_EQ(decal->vertexCount, 0);
    EXPECT_FLOAT_EQ(decal->frame(3, 0), 5.0f);
}

TEST_F(DecalGeometry, AgeingAndFade)
{
    struct Case {
        const char* what;
        float lifeTime, decayTime, fps;
        float ticks[2];
        float life;
        uint32_t colour;
    } cases[] = {
        {"before the fade the colour stays white", 6.0f, 1.0f, 0.0f, {2.0f, 2.0f}, 2.0f, 0xFFFFFFFFu},
        {"inside the fade: one byte in all four", 2.0f, 1.0f, 0.0f, {1.0f, 0.5f}, 0.5f, 0x7F7F7F7Fu},
        {"life exactly 0 stays with colour 0", 2.0f, 1.0f, 0.0f, {1.0f, 1.0f}, 0.0f, 0u},
        {"below 0", 1.0f, 1.0f, 0.0f, {0.75f, 0.5f}, -0.25f, 0u},
        {"permanent never ages", 0.0f, 1.0f, 0.0f, {5.0f, 5.0f}, 0.0f, 0xFFFFFFFFu},
        {"animated ages too", 3.0f, 1.0f, 10.0f, {1.0f, 1.0f}, 1.0f, 0xFFFFFFFFu},
        {"a decay longer than the life fades at once", 1.0f, 4.0f, 0.0f, {0.0f, 0.0f}, 1.0f, 0x3F3F3F3Fu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        type.lifeTime = c.lifeTime;
        type.decayTime = c.decayTime;
        type.fps = c.fps;
        auto decal = Make();
        for (float dt : c.ticks)
            decal->Tick(dt);
        // Life counts down from lifeTime by each tick, and once it is inside the last decayTime
        // seconds every colour byte scales by life / decayTime. With lifeTime 2, decay 1 and ticks
        // 1 + 0.5, life is 0.5 and 0.5 x 255 truncates to 0x7F. With life 1 under a decay of 4 the
        // ratio is 0.25, giving 0x3F. A lifeTime of 0 never counts down and stays white.
        EXPECT_FLOAT_EQ(decal->life, c.life);
        EXPECT_EQ(decal->colour, c.colour);
    }
}

}  // namespace

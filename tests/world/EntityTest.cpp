/*
 * Tests Entity's defaults, its two save formats, loading with checks on the token and index,
 * parent/child transform following, and how the rotation and matrix setters rebuild or read the
 * matrix. A TestHost installed as gWorldHost gives entities the fixture's World, and LoadEntity
 * records each loaded entity in that World's index table. NewEntity creates entities and adds them
 * to that World, so its release frees them. Saved bytes go into an in-memory stream and are then
 * compared with expected layouts or read back into another entity.
 */
#include "WorldTestUtil.h"

#include "world/Entity.h"
#include "world/WorldHost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives the entities under test the Engine's World.
class TestHost : public WorldHost {
public:
    World* GetWorld() override { return world; }
    World* world = nullptr;
};

class EntityTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.world = &world;
        gWorldHost = &host;
    }
    // Clearing the global host keeps later tests from reaching this fixture's World after it is
    // gone.
    void TearDown() override { gWorldHost = nullptr; }

    // A plain entity that lives in the level (so the World's release frees it).
    Entity* NewEntity() {
        Entity* e = world.CreateEntity(0, nullptr, nullptr, 1.0f, false);
        world.AddEntity(e);
        return e;
    }

    World world;
    TestHost host;
};

TEST_F(EntityTest, NewEntityHasTheDefaults) {
    Entity e;
    EXPECT_EQ(e.index, 0);
    EXPECT_EQ(e.flags, 0u);
    EXPECT_EQ(e.renderPass, 1);
    EXPECT_EQ(e.timeToDie, -1.0f);
    EXPECT_EQ(e.scale, 1.0f);
    EXPECT_EQ(e.jointIndex, -1);
    EXPECT_EQ(e.followParent, 1);
    EXPECT_EQ(e.killByParent, 1);
    EXPECT_TRUE(e.localBox.IsEmpty());
    EXPECT_EQ(e.fileName.Size(), 1);
    EXPECT_EQ(e.GetWorldPosition(), Vector3(0, 0, 0));
}

TEST_F(EntityTest, SaveSectionIs37BytesWithoutParentAnd44With) {
    Entity* parent = NewEntity();
    // The child is the second entity created, and its saved index is 2.
    Entity* child = NewEntity();
    child->timeToDie = 2.5f;
    child->flags = 0x208;
    child->renderPass = 7;
    child->demonic = 1;
    child->waterMode = 4;

    BufferStream s;
    ASSERT_TRUE(child->SaveEntity(s.file));
    ASSERT_EQ(s.Written(), 37);
    const uint8_t expected[37] = {
        0x53, 0x5E,              // token 24147
        2, 0, 0, 0,              // index
        0, 0, 0x20, 0x40,        // time to die 2.5
        0, 0, 0, 0x3F,           // fade-out 0.5
        0,                       // death-zone test
        7, 0, 0, 0,              // render pass
        1,                       // demonic
        0x08, 0x02, 0, 0,        // flags
        0, 0, 0, 0, 0, 0, 0, 0,  // custom material, custom water
        4, 0, 0, 0,              // water mode
        0,                       // no parent
    };
    EXPECT_EQ(std::memcmp(s.buffer.data(), expected, 37), 0);

    // Registering a parent, here with joint 3, makes the child's section carry a parent reference.
    Entity::RegisterChild(parent, child, true, 3);
    child->killByParent = 0;
    BufferStream t;
    ASSERT_TRUE(child->SaveEntity(t.file));
    ASSERT_EQ(t.Written(), 44);
    const uint8_t tail[8] = {1, 1, 0, 0, 0, 3, 1, 0};
    // Only the last 8 bytes are compared, starting at the offset where the no-parent byte was
    // before.
    EXPECT_EQ(std::memcmp(t.buffer.data() + 36, tail, 8), 0);

    // Read back into a fresh entity: fields, the pending parent index, and
    // the table slot of its index.
    t.Rewind();
    Entity* copy = new Entity();
    // Loading also puts the new entity into the World's table at its saved index, as the lookup
    // below shows.
    ASSERT_TRUE(copy->LoadEntity(t.file));
    EXPECT_EQ(copy->index, 2);
    EXPECT_EQ(copy->timeToDie, 2.5f);
    EXPECT_EQ(copy->renderPass, 7);
    EXPECT_EQ(copy->lightCount, 1);
    EXPECT_EQ(copy->jointIndex, 3);
    EXPECT_EQ(copy->killByParent, 0);
    EXPECT_EQ(world.GetEntityByIndex(2), copy);
    // Handing the copy to the World lets the World's release free it.
    world.AddEntity(copy);
}

TEST_F(EntityTest, StateRecordSizeField50Or56) {
    Entity* parent = NewEntity();
    Entity* e = NewEntity();
    e->SetPosition(Vector3(1, 2, 3));
    BufferStream s;
    ASSERT_TRUE(e->SaveState(s.file));
    // There are 54 bytes in all: a 4-byte size field holding 50, then the 50-byte record.
    EXPECT_EQ(s.Written(), 54);
    EXPECT_EQ(s.buffer[0], 50);
    EXPECT_EQ(s.buffer[1] | s.buffer[2] | s.buffer[3], 0);

    Entity::RegisterChild(parent, e, true, -1);
    BufferStream t;
    ASSERT_TRUE(e->SaveState(t.file));
    // With a parent the record grows by 6 to 56, which makes 60 with its size field.
    EXPECT_EQ(t.Written(), 60);
    EXPECT_EQ(t.buffer[0], 56);

    // The reader of the record consumes the size before LoadState.
    Entity* other = NewEntity();
    // Attaching just past the size field mimics a reader that has already consumed it; the 56
    // bytes are exactly the record.
    t.file.Attach(t.buffer.data() + 4, 56, false);
    ASSERT_TRUE(other->LoadState(t.file));
    EXPECT_EQ(other->position, Vector3(1, 2, 3));
    // LoadState resolves the saved parent to the live entity.
    EXPECT_EQ(other->parent, parent);
    EXPECT_EQ(other->GetWorldPosition(), Vector3(1, 2, 3));
}

TEST_F(EntityTest, LoadEntityRefusesBadTokenAndIndices) {
    struct Case {
        const char* what;
        uint16_t token;
        int32_t index;
        bool ok;
    } cases[] = {
        {"world mesh token", 24148, 5, false},
        {"negative index", 24147, -3, false},
        {"huge index", 24147, 0x7FFFFFFF, false},
        {"index 0 stays out of the table", 24147, 0, true},
        {"index 9 grows the table", 24147, 9, true},
    };
    for (const Case& c : cases) {
        Entity probe;
        probe.index = c.index;
        BufferStream s;
        ASSERT_TRUE(probe.SaveEntity(s.file));
        // A valid section is saved first, and then its first two bytes are overwritten with the
        // case's token, low byte first.
        s.buffer[0] = static_cast<uint8_t>(c.token);
        s.buffer[1] = static_cast<uint8_t>(c.token >> 8);
        s.Rewind();
        Entity e;
        // The table size is noted to confirm that failed loads and index-0 loads don't grow it.
        int before = world.entities.Count();
        EXPECT_EQ(e.LoadEntity(s.file), c.ok) << c.what;
        if (c.index == 9) {
            EXPECT_EQ(world.entities.Count(), 10);
            EXPECT_EQ(world.GetEntityByIndex(9), &e);
            // e lives on the stack, so its table slot is cleared before e goes out of scope.
            world.entities[9] = nullptr;
        } else {
            EXPECT_EQ(world.entities.Count(), before) << c.what;
        }
    }
    // A section cut short fails without touching the entity.
    Entity probe;
    BufferStream s;
    probe.SaveEntity(s.file);
    // Only the first 20 bytes stay readable, which cuts the section short.
    s.file.Attach(s.buffer.data(), 20, false);
    Entity e;
    e.renderPass = 9;
    EXPECT_FALSE(e.LoadEntity(s.file));
    // renderPass still holds 9, so the cut-short load did not write it.
    EXPECT_EQ(e.renderPass, 9);
}

TEST_F(EntityTest, ChildFollowsParentTransformAndScale) {
    Entity parent, child;
    parent.SetPosition(Vector3(10, 0, 0));
    child.SetPosition(Vector3(1, 0, 0));
    Entity::RegisterChild(&parent, &child, true, -1);
    child.UpdateTransform(true);
    // UpdateTransform(true) composes the child's local offset with the parent's position: 10 + 1 =
    // 11.
    EXPECT_EQ(child.GetWorldPosition(), Vector3(11, 0, 0));
    parent.SetScale(2.0f);
    // Scaling the parent by 2 also scales the child's offset, giving 10 + 2 * 1 = 12, and the
    // child reports the inherited scale.
    EXPECT_EQ(child.GetWorldPosition(), Vector3(12, 0, 0));
    EXPECT_EQ(child.GetScale(), 2.0f);

    // Cycles are refused.
    Entity::RegisterChild(&child, &parent, true, -1);
    // Making the parent a child of its own child would form a cycle, so the call is refused and
    // the parent stays unparented.
    EXPECT_EQ(parent.parent, nullptr);
    Entity::RegisterChild(&child, &child, true, -1);
    EXPECT_EQ(child.children.Count(), 0);
    parent.UnregisterAllChildren(-1);
    EXPECT_EQ(child.parent, nullptr);
}

TEST_F(EntityTest, RotationSettersCompareExactly) {
    Entity e;
    Quaternion q(0.0f, 0.0f, 1.0f, 0.0f);
    e.SetRotationQ(q);
    e.matrix(3, 0) = 99.0f;  // a stale matrix shows whether a setter rebuilt it
    e.SetRotationQ(q.Negated());
    // After the negated quaternion the matrix still holds the stale 99; SetScale(1) then rebuilds
    // it, and that slot reads 0.
    EXPECT_EQ(e.matrix(3, 0), 99.0f);
    e.SetScale(1.0f);
    EXPECT_EQ(e.matrix(3, 0), 0.0f);
}

TEST_F(EntityTest, SetMatrixReadsUniformScaleFromRowZero) {
    Entity e;
    Matrix4 m = Matrix4::MakeUniformScale(3.0f);
    m.SetTranslation(Vector3(4, 5, 6));
    e.SetMatrix(m);
    // SetMatrix takes the scale from row zero, so a uniform 3 with a translation gives scale 3,
    // the translation as the position, and a rotation whose w squared is 1.
    EXPECT_FLOAT_EQ(e.scale, 3.0f);
    EXPECT_EQ(e.position, Vector3(4, 5, 6));
    EXPECT_FLOAT_EQ(e.rotation.w * e.rotation.w, 1.0f);
}

}  // namespace

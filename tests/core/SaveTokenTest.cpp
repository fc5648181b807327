/*
 * Checks the 16-bit section tokens that mark each part of a saved stream. WriteToken stores a
 * token low byte first into a ByteStream, ReadToken consumes two bytes and reports whether they
 * match, and CheckToken does the same while also taking that section's failure message. A table
 * ties each token constant to its number and message text. Sections nest, so tokens must be read
 * in the order they were written.
 */
#include "ByteStream.h"
#include "core/SaveToken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

TEST(SaveToken, WrittenLowByteFirst)
{
    ByteStream s;
    EXPECT_TRUE(WriteToken(s, kTokenEntity));
    // kTokenEntity is 0x5E53, so its low byte 0x53 comes first.
    EXPECT_EQ(s.data, (Bytes{ 0x53, 0x5E }));
}

TEST(SaveToken, ReadChecksValueAndLength)
{
    struct Case {
        Bytes bytes;
        bool ok;
    };
    // Reading fails on a wrong low byte, on the two bytes swapped, and on streams holding one byte
    // or none. CheckToken must agree with ReadToken on each case.
    const Case cases[] = {
        { { 0x53, 0x5E }, true },
        { { 0x54, 0x5E }, false },
        { { 0x5E, 0x53 }, false },
        { { 0x53 }, false },   // one byte left
        { {}, false },
    };
    for (const Case& c : cases) {
        ByteStream s(c.bytes);
        EXPECT_EQ(ReadToken(s, kTokenEntity), c.ok);
        // A fresh stream is needed because ReadToken has already moved the first stream's
        // position.
        ByteStream again(c.bytes);
        EXPECT_EQ(CheckToken(again, kTokenEntity, kTokenFailEntity), c.ok);
    }
}

TEST(SaveToken, TokensAndTheirFailureMessages)
{
    struct Case {
        uint16_t token;
        uint16_t value;
        const char* message;
        const char* expected;
    };
    // kTokenRagdoll appears twice because two load steps share the token and differ only in their
    // failure message.
    const Case cases[] = {
        { kTokenWaypointGPath2, 0x5E44, kTokenFailWaypointGPath2, "Token test failure: WaypointGPath2::Load()\n" },
        { kTokenWorldEntities, 0x5E45, kTokenFailWorldEntities, "Token test failure: World::LoadEntities()\n" },
        { kTokenPhysicsObject, 0x5E46, kTokenFailPhysicsObject, "Token test failure: PhysicsObject::LoadPO()\n" },
        { kTokenPhysicsEngine, 0x5E47, kTokenFailPhysicsEngine, "Token test failure: PhysicsEngine::LoadPhysics()\n" },
        { kTokenRagdoll, 0x5E49, kTokenFailRagdoll, "Token test failure: HavokRagdoll::LoadRagdoll()\n" },
        { kTokenRagdoll, 0x5E49, kTokenFailRagdollCollisionGroups,
          "Token test failure: HavokRagdoll::LoadRagdollCollisionGroups()\n" },
        { kTokenPhysicsWorld, 0x5E50, kTokenFailPhysicsWorld, "Token test failure: HavokWorld::LoadWorld()\n" },
        { kTokenPhysicsPartActions, 0x5E51, kTokenFailPhysicsPartActions, "Token test failure: POHavokPart::LoadActions()\n" },
        { kTokenEntity, 0x5E53, kTokenFailEntity, "Token test failure: Entity::LoadEntity()\n" },
        { kTokenWorldMesh, 0x5E54, kTokenFailWorldMesh, "Token test failure: WorldMesh::LoadEntity()\n" },
        { kTokenModel, 0x5E55, kTokenFailModel, "Token test failure: Model::LoadEntity()\n" },
        { kTokenGlass, 0x5E70, kTokenFailGlass, "Token test failure: Glass::LoadGlass()\n" },
        { kTokenDecal, 0x5E80, kTokenFailDecal, "Token test failure: Decal::LoadEntity()\n" },
        { kTokenTrail, 0x5E85, kTokenFailTrail, "Token test failure: Trail::LoadEntity()\n" },
        { kTokenBillboard, 0x5E90, kTokenFailBillboard, "Token test failure: Billboard::LoadEntity()\n" },
        { kTokenParticleFX, 0x5E93, kTokenFailParticleFX, "Token test failure: ParticleFX::LoadEntity()\n" },
        { kTokenLight, 0x5EA0, kTokenFailLight, "Token test failure: Light::LoadEntity()\n" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.token, c.value);
        EXPECT_STREQ(c.message, c.expected);
        ByteStream s;
        WriteToken(s, c.token);
        // Rewinds so the token just written is read back from its first byte.
        s.pos = 0;
        EXPECT_TRUE(ReadToken(s, c.value)) << c.expected;
    }
}

TEST(SaveToken, NestedSectionsReadInOrder)
{
    // A model section opens with its own token; the entity section follows inside it.
    ByteStream s;
    WriteToken(s, kTokenModel);
    WriteToken(s, kTokenEntity);
    s.pos = 0;
    EXPECT_TRUE(CheckToken(s, kTokenModel, kTokenFailModel));
    EXPECT_TRUE(CheckToken(s, kTokenEntity, kTokenFailEntity));
    s.pos = 0;
    // Rewound, the stream starts with the model's token, so expecting the entity token there
    // fails.
    EXPECT_FALSE(CheckToken(s, kTokenEntity, kTokenFailEntity));
}

/*
 * Tests the dictionaries that let repeated strings and physics-parameter sets travel as a 16-bit
 * id, and also the defaults of ServerInfo. A writer sends an id together with its full value until
 * a frame that carried it is confirmed; after that the id goes alone. The tests call Write,
 * TakeCarried, Confirm and StartFrame in that order. A reader learns values from full entries and
 * resolves bare ids that lie below its readerBoundary. Unknown ids, entries cut short and an
 * exhausted id space set the message's error.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/NetTestUtil.h"
#include "net/channel/PhysicsParamDictionary.h"
#include "net/listing/ServerInfo.h"
#include "net/channel/StringDictionary.h"

namespace {

using ByteList = std::vector<uint8_t>;

// Builds a fixed set that varies only in linearDamping, so two dampings make two distinct sets.
PhysicsParams Params(float damping)
{
    PhysicsParams p;
    p.flags = 0x0102;
    p.type = 3;
    p.size = 1.0f;
    p.freedomOfRotation = -1;
    p.mass = 2.0f;
    p.friction = 0.5f;
    p.restitution = 0.25f;
    p.linearDamping = damping;
    p.collisionGroup = 5;
    p.gravity = 1;
    p.pinned = 0;
    return p;
}

} // namespace

TEST(StringDictionary, TextFollowsUntilConfirmed)
{
    StringDictionary d;
    NetMessage msg(64);
    d.Write(msg, String("ab"));
    d.Write(msg, String("ab"));
    // Each entry is a two-byte little-endian id followed, while unconfirmed, by the text and its
    // terminator. Here "ab" gets id 0 and is sent in full both times.
    EXPECT_EQ(Written(msg), (ByteList{0, 0, 'a', 'b', 0, 0, 0, 'a', 'b', 0}));
    // A frame that carried it was confirmed: the id goes alone.
    d.Confirm(d.TakeCarried());
    d.StartFrame(1);
    NetMessage next(64);
    d.Write(next, String("ab"));
    d.Write(next, String(""));
    // Confirmed "ab" shrinks to its bare id, and the new empty text takes id 1 followed by just
    // its terminator.
    EXPECT_EQ(Written(next), (ByteList{0, 0, 1, 0, 0}));
    // Below the boundary but carried by no confirmed frame: a fresh id.
    d.TakeCarried();
    d.StartFrame(2);
    NetMessage fresh(64);
    d.Write(fresh, String(""));
    d.Write(fresh, String(""));
    // Id 1 was never confirmed, so the empty text gets id 2. TakeCarried lists one entry per
    // write, duplicates included.
    EXPECT_EQ(Written(fresh), (ByteList{2, 0, 0, 2, 0, 0}));
    EXPECT_EQ(d.TakeCarried(), (std::vector<uint16_t>{2, 2}));
    // Reset forgets every id, so numbering restarts at 0.
    d.Reset();
    NetMessage again(64);
    d.Write(again, String("zz"));
    EXPECT_EQ(Written(again), (ByteList{0, 0, 'z', 'z', 0}));
}

TEST(StringDictionary, ReaderConsumesRepeatedTexts)
{
    StringDictionary d;
    NetMessage msg(64);
    Load(msg, {0, 0, 'a', 'b', 0, 0, 0, 'a', 'b', 0, 7});
    EXPECT_STREQ(d.Read(msg).c_str(), "ab");
    EXPECT_STREQ(d.Read(msg).c_str(), "ab");
    EXPECT_EQ(msg.ReadU8(), 7);
    // With the boundary above id 0, a bare id resolves to the text learned earlier and the reader
    // takes no text after it.
    d.readerBoundary = 1;
    Load(msg, {0, 0, 9});
    EXPECT_STREQ(d.Read(msg).c_str(), "ab");
    EXPECT_EQ(msg.ReadU8(), 9);
    EXPECT_FALSE(msg.HasError());
}

TEST(StringDictionary, UnresolvableReferencesAreRejected)
{
    StringDictionary d;
    // Id 3 is below the boundary, so it is read bare; since no entry taught it, the read fails.
    d.readerBoundary = 5;
    NetMessage msg(64);
    Load(msg, {3, 0, 'x', 0}); // a bare id never learned: no text follows
    d.Read(msg);
    EXPECT_TRUE(msg.HasError());
    d.readerBoundary = 0;
    Load(msg, {3, 0, 'x', 'y'}); // text without its terminator
    d.Read(msg);
    EXPECT_TRUE(msg.HasError());
}

TEST(StringDictionary, IdsNeverWrap)
{
    StringDictionary d;
    NetMessage msg(16);
    // Rewinding on each pass keeps the 16-byte message from filling while all 65536 ids are handed
    // out.
    for (int i = 0; i < 65536; ++i) {
        msg.Rewind();
        d.Write(msg, String(std::to_string(i).c_str()));
    }
    EXPECT_FALSE(msg.HasError());
    // nextId has wrapped to 0 but is not reused: the next new text fails instead of taking id 0
    // again.
    EXPECT_EQ(d.nextId, 0); // all 65536 ids given
    msg.Rewind();
    d.Write(msg, String("one more"));
    EXPECT_TRUE(msg.HasError());
    msg.ClearError();
    msg.Rewind();
    // A text that already holds an id still writes, and in full, because none was confirmed.
    d.Write(msg, String("7")); // known texts still go
    EXPECT_FALSE(msg.HasError());
    EXPECT_EQ(Written(msg), (ByteList{7, 0, '7', 0}));
}

TEST(StringDictionary, RollBackForgetsUnsentIds)
{
    StringDictionary d;
    NetMessage msg(64);
    d.Write(msg, String("a"));
    // The mark is taken after "a" took id 0, so RollBack releases the ids of "b" and "c", and "c"
    // then gets id 1 again.
    StringDictionary::WriterMark mark = d.Mark();
    d.Write(msg, String("b"));
    d.Write(msg, String("c"));
    d.RollBack(mark);
    EXPECT_EQ(d.nextId, 1);
    NetMessage again(64);
    d.Write(again, String("c"));
    EXPECT_EQ(Written(again), (ByteList{1, 0, 'c', 0}));
}

TEST(PhysicsParamDictionary, SetsAndTheirWireForm)
{
    PhysicsParamDictionary d;
    NetMessage msg(128);
    d.Write(msg, Params(0.1f));
    ByteList bytes = Written(msg);
    // A new set costs its two-byte id plus 25 bytes, and flags 0x0102 follow the id low byte
    // first.
    ASSERT_EQ(bytes.size(), 2u + 25u);
    EXPECT_EQ(ByteList(bytes.begin(), bytes.begin() + 4), (ByteList{0, 0, 0x02, 0x01}));
    EXPECT_EQ(ByteList(bytes.end() - 3, bytes.end()), (ByteList{3, 0xFF, 0x80 | 5}));
    d.Write(msg, Params(0.2f));
    // The repeated 0.1 set reuses its id but, being unconfirmed, is sent whole: two sets in the
    // table, three 27-byte entries written.
    d.Write(msg, Params(0.1f));
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(msg.GetPosition(), 3 * 27);
    // A writerBoundary of 2 treats ids 0 and 1 as confirmed, so the 0.2 set goes as its bare id.
    d.writerBoundary = 2;
    NetMessage confirmed(8);
    d.Write(confirmed, Params(0.2f));
    EXPECT_EQ(Written(confirmed), (ByteList{1, 0}));

    msg.Finish();
    msg.Rewind();
    PhysicsParamDictionary r;
    EXPECT_TRUE(r.Read(msg) == Params(0.1f));
    EXPECT_TRUE(r.Read(msg) == Params(0.2f));
    EXPECT_TRUE(r.Read(msg) == Params(0.1f)); // known id above the boundary: set read and dropped
    EXPECT_TRUE(msg.IsAtEnd());
    // Below the boundary, a bare id resolves to the set this reader learned earlier.
    r.readerBoundary = 2;
    Load(msg, {1, 0});
    EXPECT_TRUE(r.Read(msg) == Params(0.2f));
    EXPECT_FALSE(msg.HasError());
}

TEST(PhysicsParamDictionary, IdsPastTheTableAreRejected)
{
    PhysicsParamDictionary r;
    NetMessage msg(64);
    // A bare id 1 with an empty table is refused and nothing is added; a new set cut short fails
    // in the same way.
    Load(msg, {1, 0});
    r.Read(msg);
    EXPECT_TRUE(msg.HasError());
    EXPECT_EQ(r.Count(), 0);
    Load(msg, {0, 0, 1, 2, 3}); // a new set cut short
    r.Read(msg);
    EXPECT_TRUE(msg.HasError());
    EXPECT_EQ(r.Count(), 0);
}

TEST(ServerInfo, Defaults)
{
    ServerInfo info;
    EXPECT_STREQ(info.serverName.c_str(), "Duskhammer MP");
    EXPECT_STREQ(info.mapName.c_str(), "None");
    EXPECT_STREQ(info.gameType.c_str(), "Default");
    EXPECT_STREQ(info.GetVersion().c_str(), "0.0");
    EXPECT_EQ(info.maxPlayers, 16);
    EXPECT_EQ(info.maxSpectators, 1);
    EXPECT_STREQ(info.listingModeText.c_str(), "closedwaiting");
    EXPECT_FALSE(info.IsPassworded());
    EXPECT_EQ(info.GetCustomVariableCount(), 0);
    // Every listing slot starts unused with ping 999.
    for (const ListingPlayer& p : info.players) {
        EXPECT_FALSE(p.inUse);
        EXPECT_EQ(p.ping, 999);
    }
    for (const ListingTeam& t : info.teams)
        EXPECT_STREQ(t.name.c_str(), "Undefined");
    // Setting a nonempty password makes the server report as passworded.
    info.password = String("x");
    EXPECT_TRUE(info.IsPassworded());
}

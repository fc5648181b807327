// The action list of a physics object: one action per type, kept in the kit
// world exactly while the body is, its save-stream section and its network
// form. Expected bytes are laid out here by hand.

#include "physics/ActionTestUtil.h"

#include "fs/MemFile.h"
#include "net/channel/NetMessage.h"
#include "physics/objects/PhysicsObjectActionList.h"
#include "physics/world/havokCollisionListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Probes every type from 0 to 7 and returns the listed ones in ascending order, so comparisons do
// not depend on the order in which actions were listed.
std::vector<int> ListedTypes(const PhysicsObjectActionList& list)
{
    std::vector<int> out;
    for (int type = 0; type <= 7; ++type)
        if (list.FindAction(type))
            out.push_back(type);
    return out;
}

bool InWorld(const KitWorld& world, const POAction* action)
{
    // Linear search of the world's action list by pointer.
    const auto& a = world.GetActions();
    return std::find(a.begin(), a.end(), action) != a.end();
}

POActionRecord Record(std::initializer_list<float> values, uint8_t flag = 0)
{
    // Fills values from index 0 in the order given. Callers pass no more values than the record's
    // array holds; the rest keep the record's default state.
    POActionRecord r;
    int i = 0;
    for (float v : values)
        r.values[i++] = v;
    r.flag = flag;
    return r;
}

void ExpectRecord(const POAction* action, const POActionRecord& want)
{
    // ASSERT_NE returns only from this helper, so a missing action fails the test without checking
    // values.
    ASSERT_NE(action, nullptr);
    POActionRecord got;
    action->GetRecord(got);
    // Only the values that the action's type uses are compared, plus the flag.
    int n = POActionFloatCount(action->GetActionType());
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(got.values[i], want.values[i]) << "type " << action->GetActionType() << " value " << i;
    EXPECT_EQ(got.flag, want.flag);
}

// A record of every type with distinct values (the direction of type 2 is
// not a unit vector, to show it is kept as given).
POActionRecord SampleRecord(int type)
{
    // The default case supplies the record for type 7 (four floats) and for any other type passed
    // in.
    switch (type) {
    case PO_ACTION_GRAVITY: return Record({0.0f, -19.62f, 0.5f});
    case PO_ACTION_SPEED_DAMPING: return Record({70.0f, 50.0f, 0.01f});
    case PO_ACTION_LINEAR_MOVEMENT: return Record({0.0f, 2.0f, 0.0f, 1.0f, 2.0f, 3.0f}, 1);
    case PO_ACTION_POSITION: return Record({4.0f, 5.0f, 6.0f, 1.5f});
    case PO_ACTION_VELOCITY: return Record({-1.0f, 0.0f, 2.0f, 0.25f});
    case PO_ACTION_ANGULAR_VELOCITY: return Record({0.0f, 3.0f, 0.0f, 2.0f});
    default: return Record({5.0f, 0.0f, 0.0f, 0.1f});
    }
}

// Type 6 is left out; the load and network tests use it as an unknown type.
const int kAllTypes[] = {0, 1, 2, 3, 4, 5, 7};

// Appends the record bytes of a type as the section lays them out.
void AppendRecord(Bytes& b, int type, const POActionRecord& r)
{
    // Layout per record: a type byte, then as many floats as the type uses, and one extra flag
    // byte only for type 2. That gives 13 bytes for types 0 and 1, 26 for type 2 and 17 for the
    // others.
    b.U8(static_cast<uint8_t>(type));
    for (int i = 0; i < POActionFloatCount(type); ++i)
        b.F32(r.values[i]);
    if (type == PO_ACTION_LINEAR_MOVEMENT)
        b.U8(r.flag);
}

std::vector<uint8_t> Save(const PhysicsObjectActionList& list, const havokCollisionListener* listener,
                          bool* result = nullptr)
{
    // A fixed 1024-byte buffer is attached as the file's storage and then trimmed to the size
    // written. Any section in these tests has to fit in it.
    std::vector<uint8_t> buffer(1024);
    MemFile out;
    out.Attach(buffer.data(), 0, false, static_cast<int>(buffer.size()));
    bool ok = list.SaveActions(out, listener);
    if (result)
        *result = ok;
    buffer.resize(out.GetSize());
    return buffer;
}

bool Load(PhysicsObjectActionList& list, std::vector<uint8_t> bytes, havokCollisionListener*& listener)
{
    MemFile in;
    // The bytes are taken by value, so the buffer stays alive for the whole read. The listener
    // slot is taken by reference, so loading can create, replace or null it.
    in.Attach(bytes.data(), static_cast<int>(bytes.size()), false);
    return list.LoadActions(in, listener);
}

// A list on a body of its own world, with a listener slot that is cleaned up.
struct ListFixture {
    ActionWorld w;
    PhysicsObjectActionList list{w.body};
    havokCollisionListener* listener = nullptr;

    ~ListFixture()
    {
        // Actions are cleared before the listener is released, so nothing in the list outlives the
        // fixture's world.
        list.ClearActions();
        if (listener)
            listener->Release();
    }
    POAction* Set(int type, const POActionRecord& r)
    {
        // The action is created on the fixture's body and handed to the list, which replaces any
        // action of the same type.
        POAction* a = CreatePOAction(type, w.body, r);
        list.SetAction(a);
        return a;
    }
    POAction* Set(int type) { return Set(type, SampleRecord(type)); }
};

TEST(ActionListTest, OneActionPerTypeReplacementKeepsPlaceAndSwapsWorldAction)
{
    ListFixture f;
    f.Set(PO_ACTION_VELOCITY);
    POAction* damping = f.Set(PO_ACTION_SPEED_DAMPING);
    // The replaced velocity action is expected to leave the world, leaving two actions in both the
    // list and the world.
    POAction* fresh = f.Set(PO_ACTION_VELOCITY, Record({9.0f, 9.0f, 9.0f, 1.0f}));
    EXPECT_EQ(f.list.GetActionCount(), 2);
    EXPECT_EQ(f.list.FindAction(PO_ACTION_VELOCITY), fresh);
    // The world holds the new action and the untouched one, nothing else.
    EXPECT_EQ(f.w.world.GetActions().size(), 2u);
    EXPECT_TRUE(InWorld(f.w.world, fresh));
    EXPECT_TRUE(InWorld(f.w.world, damping));
    f.list.SetAction(fresh); // already listed: kept as it is
    EXPECT_EQ(f.list.FindAction(PO_ACTION_VELOCITY), fresh);
    EXPECT_TRUE(InWorld(f.w.world, fresh));
    // The replacement kept the first node's place: the world gets them back
    // in list order.
    f.w.world.RemoveBody(f.w.body);
    // Re-adding the body leaves its actions out of the world until AddActionsToWorld puts them
    // back in list order.
    f.w.world.AddBody(f.w.body);
    f.list.AddActionsToWorld();
    EXPECT_EQ(f.w.world.GetActions(), (std::vector<KitAction*>{fresh, damping}));
    f.list.RemoveAction(PO_ACTION_SPEED_DAMPING);
    EXPECT_EQ(f.list.GetActionCount(), 1);
    EXPECT_EQ(f.w.world.GetActions(), std::vector<KitAction*>{fresh});
}

TEST(ActionListTest, InTheWorldExactlyWhileTheBodyIs)
{
    ListFixture f;
    f.w.world.RemoveBody(f.w.body);
    for (int type : kAllTypes)
        f.Set(type);
    // Replacing gravity and removing the transporter leaves types 0 to 5, which is six actions.
    f.Set(PO_ACTION_GRAVITY, Record({1.0f, 1.0f, 1.0f}));
    f.list.RemoveAction(PO_ACTION_TRANSPORTER);
    f.list.RemoveAction(6); // not listed: nothing
    EXPECT_EQ(f.list.GetActionCount(), 6);
    EXPECT_TRUE(f.w.world.GetActions().empty()) << "out of the world only the list changes";

    f.w.world.AddBody(f.w.body);
    f.list.AddActionsToWorld();
    EXPECT_EQ(f.w.world.GetActions().size(), 6u);
    for (int type : {0, 1, 2, 3, 4, 5})
        EXPECT_TRUE(InWorld(f.w.world, f.list.FindAction(type))) << type;
    // A second call must not insert duplicates of actions already in the world.
    f.list.AddActionsToWorld(); // twice adds nothing more
    EXPECT_EQ(f.w.world.GetActions().size(), 6u);

    // Removing the body takes its actions out of the world but keeps them listed.
    f.w.world.RemoveBody(f.w.body);
    EXPECT_TRUE(f.w.world.GetActions().empty());
    EXPECT_EQ(f.list.GetActionCount(), 6);
    f.w.world.AddBody(f.w.body);
    f.list.AddActionsToWorld();
    EXPECT_EQ(f.w.world.GetActions().size(), 6u);
}

TEST(ActionListTest, ClearActionsTakesListedActionsOutOfTheWorld)
{
    ListFixture f;
    f.Set(PO_ACTION_VELOCITY, Record({0.0f, 0.0f, 5.0f, 1.0f}));
    f.Set(PO_ACTION_GRAVITY);
    f.list.ClearActions();
    EXPECT_EQ(f.list.GetActionCount(), 0);
    EXPECT_TRUE(f.w.world.GetActions().empty());
    // One step at 45 Hz is enough to show that the velocity action would have changed the body if
    // it were still running.
    f.w.world.Step(1.0f / 45.0f);
    EXPECT_EQ(f.w.body->GetLinearVelocity().z, 0.0f) << "a cleared action must not act on";
}

TEST(ActionListTest, MoveActionsToRebuiltBodyKeepsValuesAndFollowsItsWorld)
{
    // MoveActionsTo is expected to keep every record, rebind each action to the new body, and
    // enter the world only when that body is in it.
    ListFixture f;
    for (int type : kAllTypes)
        f.Set(type);
    KitBody* rebuilt = f.w.MakeDynamicBox(Vector3(7.0f, 0.0f, 0.0f), 2.0f);
    f.list.MoveActionsTo(rebuilt);
    EXPECT_TRUE(f.w.world.GetActions().empty()) << "the rebuilt body is not in the world yet";
    for (int type : kAllTypes) {
        ExpectRecord(f.list.FindAction(type), SampleRecord(type)); // start point of type 2 kept
        EXPECT_EQ(f.list.FindAction(type)->GetBody(), rebuilt);
    }
    f.w.world.AddBody(rebuilt);
    f.list.AddActionsToWorld();
    EXPECT_EQ(f.w.world.GetActions().size(), 7u);
    // With the new body already in the world they go in at once.
    KitBody* again = f.w.MakeDynamicBox(Vector3(-7.0f, 0.0f, 0.0f), 2.0f);
    f.w.world.AddBody(again);
    f.list.MoveActionsTo(again);
    EXPECT_EQ(f.w.world.GetActions().size(), 7u);
    for (KitAction* a : f.w.world.GetActions())
        EXPECT_EQ(a->GetBodyA(), again);
}

TEST(ActionListTest, OwnGravityThroughOneGravityAction)
{
    ListFixture f;
    const Vector3 world(0.0f, -19.62f, 0.0f);
    // The wanted gravity differs from the world's by 0.0005, inside the 0.001 tolerance, so no
    // action is created.
    f.list.SetGravity(world, Vector3(0.0f, -19.6205f, 0.0f));
    EXPECT_EQ(f.list.GetActionCount(), 0) << "the world's gravity within 0.001 needs no action";

    // The action keeps the offset world minus wanted: asking for zero gravity stores the world's
    // own vector.
    f.list.SetGravity(world, Vector3(0.0f, 0.0f, 0.0f));
    auto* action = static_cast<GravityAction*>(f.list.FindAction(PO_ACTION_GRAVITY));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetOffset(), world);
    EXPECT_TRUE(InWorld(f.w.world, action));
    f.list.SetGravity(world, Vector3(0.0f, 0.0005f, 0.0f)); // the same within 0.001: nothing
    EXPECT_EQ(f.list.FindAction(PO_ACTION_GRAVITY), action);
    EXPECT_EQ(action->GetOffset(), world);

    // Worked: wanted (1, -5, 0) against world (0, -19.62, 0) stores (-1, -14.62, 0), and
    // GetGravity returns world minus that offset, which gives back (1, -5, 0).
    f.list.SetGravity(world, Vector3(1.0f, -5.0f, 0.0f));
    EXPECT_EQ(f.list.FindAction(PO_ACTION_GRAVITY), action) << "the offset changes in place";
    EXPECT_EQ(action->GetOffset(), world - Vector3(1.0f, -5.0f, 0.0f));
    EXPECT_EQ(f.list.GetGravity(world), Vector3(1.0f, -5.0f, 0.0f));

    // Asking for exactly the world's gravity removes the action from both the list and the world.
    f.list.SetGravity(world, world);
    EXPECT_EQ(f.list.GetActionCount(), 0);
    EXPECT_TRUE(f.w.world.GetActions().empty());
    EXPECT_EQ(f.list.GetGravity(world), world);
}

TEST(ActionListTest, SwitchOnReplacesWithAFreshActionAtTheEnd)
{
    ListFixture f;
    POAction* first = f.Set(PO_ACTION_POSITION);
    POAction* second = f.Set(PO_ACTION_VELOCITY);
    POAction* fresh = CreatePOAction(PO_ACTION_POSITION, f.w.body, SampleRecord(PO_ACTION_POSITION));
    // Unlike SetAction, the switch puts the new action after the existing velocity action instead
    // of in the replaced one's place.
    f.list.SwitchAction(PO_ACTION_POSITION, fresh);
    f.w.world.RemoveBody(f.w.body);
    f.w.world.AddBody(f.w.body);
    f.list.AddActionsToWorld();
    EXPECT_EQ(f.w.world.GetActions(), (std::vector<KitAction*>{second, fresh}));
    EXPECT_NE(first, fresh);
    // Switching off with null removes the listed position action.
    f.list.SwitchAction(PO_ACTION_POSITION, nullptr);
    f.list.SwitchAction(PO_ACTION_TRANSPORTER, nullptr); // off with none listed: nothing
    EXPECT_EQ(f.w.world.GetActions(), std::vector<KitAction*>{second});
}

// --- the save-stream section ---

TEST(ActionListSectionTest, EmptyListSavesSevenBytesAndLoadsBack)
{
    ListFixture f;
    bool ok = false;
    // An empty section is three fields: the U16 token, a zero listener flag byte and a U32 count
    // of zero.
    std::vector<uint8_t> bytes = Save(f.list, nullptr, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(bytes, (Bytes().U16(24145).U8(0).U32(0).data));

    // Loading the empty section must also clear this gravity action listed just before it.
    f.Set(PO_ACTION_GRAVITY);
    EXPECT_TRUE(Load(f.list, bytes, f.listener));
    EXPECT_EQ(f.list.GetActionCount(), 0);
    EXPECT_EQ(f.listener, nullptr);
    EXPECT_TRUE(f.w.world.GetActions().empty());
}

TEST(ActionListSectionTest, ListedFiveZeroTwoSavedAsZeroTwoFive)
{
    ListFixture f;
    // Listed as 5, 0, 2, but the section is expected to store records in ascending type order.
    for (int type : {5, 0, 2})
        f.Set(type);
    Bytes want;
    want.U16(24145).U8(0).U32(3);
    for (int type : {0, 2, 5})
        AppendRecord(want, type, SampleRecord(type));
    EXPECT_EQ(Save(f.list, nullptr), want.data);
}

TEST(ActionListSectionTest, EveryTypeAndListenerRoundTrip)
{
    ListFixture from;
    for (int type : {7, 3, 1, 0, 5, 2, 4})
        from.Set(type);
    // The listener's three parameters travel as the 12 bytes that follow a listener flag byte.
    from.listener = new havokCollisionListener(from.w.body, 0.25f, 3.0f, 150.0f);
    std::vector<uint8_t> bytes = Save(from.list, from.listener);
    // The total is token 2, flag 1, listener floats 12, count 4, types 0 and 1 at 13 each, type 2
    // at 26, and four 17-byte records.
    EXPECT_EQ(bytes.size(), 2u + 1 + 12 + 4 + 13 + 13 + 26 + 17 * 4);

    ListFixture to;
    ASSERT_TRUE(Load(to.list, bytes, to.listener));
    EXPECT_EQ(to.list.GetActionCount(), 7);
    for (int type : kAllTypes) {
        ExpectRecord(to.list.FindAction(type), SampleRecord(type));
        EXPECT_TRUE(InWorld(to.w.world, to.list.FindAction(type)));
    }
    ASSERT_NE(to.listener, nullptr);
    float interval, speed, mass;
    to.listener->GetParameters(interval, speed, mass);
    EXPECT_EQ(interval, 0.25f);
    EXPECT_EQ(speed, 3.0f);
    EXPECT_EQ(mass, 150.0f);
    // Loading must also attach the new listener to the body.
    const auto& listeners = to.w.body->GetCollisionListeners();
    EXPECT_NE(std::find(listeners.begin(), listeners.end(), to.listener), listeners.end());
}

TEST(ActionListSectionTest, LoadingReplacesWhatTheWorldRuns)
{
    ListFixture f;
    ASSERT_NE(f.Set(PO_ACTION_VELOCITY), nullptr);
    Bytes section;
    section.U16(24145).U8(0).U32(1);
    AppendRecord(section, PO_ACTION_GRAVITY, SampleRecord(PO_ACTION_GRAVITY));
    // The section lists only gravity, so the velocity action listed before must be gone from both
    // the list and the world.
    ASSERT_TRUE(Load(f.list, section.data, f.listener));
    // (The old action's memory may be reused for the new one: compare kinds.)
    ASSERT_EQ(f.w.world.GetActions().size(), 1u);
    EXPECT_EQ(f.list.FindAction(PO_ACTION_VELOCITY), nullptr);
    EXPECT_EQ(static_cast<POAction*>(f.w.world.GetActions()[0])->GetActionType(), PO_ACTION_GRAVITY);
    EXPECT_EQ(f.w.world.GetActions()[0], f.list.FindAction(PO_ACTION_GRAVITY));
}

TEST(ActionListSectionTest, FlagZeroDeletesTheListener)
{
    ListFixture f;
    f.listener = new havokCollisionListener(f.w.body, 0.1f, 1.0f, 10.0f);
    // A zero listener flag releases the existing listener, nulls the slot and detaches it from the
    // body.
    ASSERT_TRUE(Load(f.list, Bytes().U16(24145).U8(0).U32(0).data, f.listener));
    EXPECT_EQ(f.listener, nullptr);
    EXPECT_TRUE(f.w.body->GetCollisionListeners().empty());
}

TEST(ActionListSectionTest, UnknownTypeStopsWithFalseAndKeepsEarlierRecords)
{
    for (int bad : {6, 8, 255}) {
        SCOPED_TRACE(bad);
        ListFixture f;
        Bytes section;
        section.U16(24145).U8(0).U32(3);
        AppendRecord(section, PO_ACTION_POSITION, SampleRecord(PO_ACTION_POSITION));
        // After an unknown type byte, the length of its data cannot be known. The reader has to
        // stop there, so the gravity record after it is never reached.
        section.U8(static_cast<uint8_t>(bad)).Vec(1, 2, 3).F32(4);
        AppendRecord(section, PO_ACTION_GRAVITY, SampleRecord(PO_ACTION_GRAVITY));
        EXPECT_FALSE(Load(f.list, section.data, f.listener));
        EXPECT_EQ(ListedTypes(f.list), std::vector<int>{PO_ACTION_POSITION});
    }
}

TEST(ActionListSectionTest, WrongTokenChangesNothing)
{
    ListFixture f;
    POAction* kept = f.Set(PO_ACTION_TRANSPORTER);
    f.listener = new havokCollisionListener(f.w.body, 0.1f, 1.0f, 10.0f);
    havokCollisionListener* before = f.listener;
    // Three inputs fail on the token: a different token value, a single byte and no bytes. The
    // listed action and the listener must be left as they were.
    for (const std::vector<uint8_t>& bytes : {Bytes().U16(24134).U8(0).U32(0).data, Bytes().U8(0x51).data,
                                              std::vector<uint8_t>()}) {
        EXPECT_FALSE(Load(f.list, bytes, f.listener));
        EXPECT_EQ(f.list.FindAction(PO_ACTION_TRANSPORTER), kept);
        EXPECT_EQ(f.list.GetActionCount(), 1);
        EXPECT_EQ(f.listener, before);
    }
}

TEST(ActionListSectionTest, ShortSectionStopsWithFalseAndAppliesOnlyWholeItems)
{
    // Token, listener item (ends at 15), count (ends at 19), a type-2 record
    // (ends at 45) and a type-5 record (ends at 62).
    Bytes section;
    section.U16(24145).U8(1).F32(0.5f).F32(2.0f).F32(80.0f).U32(2);
    AppendRecord(section, PO_ACTION_LINEAR_MOVEMENT, SampleRecord(PO_ACTION_LINEAR_MOVEMENT));
    AppendRecord(section, PO_ACTION_ANGULAR_VELOCITY, SampleRecord(PO_ACTION_ANGULAR_VELOCITY));
    ASSERT_EQ(section.data.size(), 62u);
    // Cuts start at 2, so every prefix holds a whole token. In every case the earlier gravity
    // action is expected gone, the listener changes only from 15 bytes on, and the type 2 record
    // appears only from 45 bytes on.
    for (size_t cut = 2; cut < section.data.size(); ++cut) {
        SCOPED_TRACE(cut);
        ListFixture f;
        f.Set(PO_ACTION_GRAVITY);
        f.listener = new havokCollisionListener(f.w.body, 9.0f, 9.0f, 9.0f);
        std::vector<uint8_t> prefix(section.data.begin(), section.data.begin() + cut);
        EXPECT_FALSE(Load(f.list, prefix, f.listener));

        ASSERT_NE(f.listener, nullptr);
        float interval, speed, mass;
        f.listener->GetParameters(interval, speed, mass);
        EXPECT_EQ(interval, cut >= 15 ? 0.5f : 9.0f) << "the listener item is applied only when whole";
        std::vector<int> want;
        if (cut >= 45)
            want.push_back(PO_ACTION_LINEAR_MOVEMENT);
        EXPECT_EQ(ListedTypes(f.list), want);
        EXPECT_EQ(f.w.world.GetActions().size(), want.size());
    }
}

TEST(ActionListSectionTest, CountOfZeroOrNegativeReadsNoRecords)
{
    // The count is expected to be read as signed: 0x80000000 and 0xFFFFFFFF are negative, so no
    // record is read and the load still succeeds.
    for (uint32_t count : {0u, 0x80000000u, 0xFFFFFFFFu}) {
        ListFixture f;
        Bytes section;
        section.U16(24145).U8(0).U32(count);
        AppendRecord(section, PO_ACTION_GRAVITY, SampleRecord(PO_ACTION_GRAVITY));
        EXPECT_TRUE(Load(f.list, section.data, f.listener));
        EXPECT_EQ(f.list.GetActionCount(), 0);
    }
}

// --- the network form ---

std::vector<uint8_t> Written(const PhysicsObjectActionList& list, uint32_t type)
{
    // Writes one type's network form and returns the bytes up to the write position.
    NetMessage m(256);
    list.WriteActions(type, m);
    return std::vector<uint8_t>(m.GetData(), m.GetData() + m.GetPosition());
}

bool Read(PhysicsObjectActionList& list, const std::vector<uint8_t>& bytes, int* consumed = nullptr)
{
    NetMessage m(256);
    // The bytes are written into the message and marked as received. The read position then shows
    // how many bytes ReadActions consumed.
    if (!bytes.empty())
        m.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    m.SetReceived(static_cast<int>(bytes.size()));
    bool ok = list.ReadActions(m);
    if (consumed)
        *consumed = m.GetPosition();
    return ok;
}

TEST(ActionListNetTest, WrittenFormsAsLaidOut)
{
    ListFixture f;
    f.Set(PO_ACTION_LINEAR_MOVEMENT, Record({0, 1, 0, 4, 5, 6}, 7));
    f.Set(PO_ACTION_TRANSPORTER);
    // The form is a type byte, a listed byte and the type's values. The flag value 7 travels as 1.
    EXPECT_EQ(Written(f.list, 2), (Bytes().U8(2).U8(1).Vec(0, 1, 0).Vec(4, 5, 6).U8(1).data))
        << "the flag travels as a bool byte";
    EXPECT_EQ(Written(f.list, 7), (Bytes().U8(7).U8(1).Vec(5, 0, 0).F32(0.1f).data));
    // An unlisted type writes only its type byte and a zero listed byte.
    EXPECT_EQ(Written(f.list, 0), (Bytes().U8(0).U8(0).data));
    EXPECT_EQ(Written(f.list, 6), (Bytes().U8(6).U8(0).data));
}

TEST(ActionListNetTest, EveryTypeCreatedThenUpdatedInPlace)
{
    for (int type : kAllTypes) {
        SCOPED_TRACE(type);
        ListFixture from, to;
        from.Set(type);
        ASSERT_TRUE(Read(to.list, Written(from.list, type)));
        POAction* created = to.list.FindAction(type);
        ExpectRecord(created, SampleRecord(type));
        EXPECT_TRUE(InWorld(to.w.world, created));

        POActionRecord changed = SampleRecord(type);
        changed.values[0] += 1.0f;
        from.Set(type, changed);
        ASSERT_TRUE(Read(to.list, Written(from.list, type)));
        // A second form for a listed type must store into the same action rather than create a new
        // one.
        EXPECT_EQ(to.list.FindAction(type), created) << "stored into the listed action";
        ExpectRecord(created, changed);
    }
}

TEST(ActionListNetTest, UnlistedFormRemovesAndUnknownListedTypeReadsNothingMore)
{
    ListFixture f;
    f.Set(PO_ACTION_VELOCITY);
    f.Set(PO_ACTION_GRAVITY);
    // A listed byte of zero removes that type's action from both the list and the world.
    EXPECT_TRUE(Read(f.list, Bytes().U8(4).U8(0).data));
    EXPECT_EQ(ListedTypes(f.list), std::vector<int>{PO_ACTION_GRAVITY});
    EXPECT_EQ(f.w.world.GetActions().size(), 1u);
    for (uint8_t type : {6, 8, 200}) {
        int consumed = 0;
        // For unknown types with the listed byte set, only the two header bytes are consumed and
        // the read still succeeds, leaving the trailing vector unread.
        EXPECT_TRUE(Read(f.list, Bytes().U8(type).U8(1).Vec(1, 2, 3).data, &consumed));
        EXPECT_EQ(consumed, 2);
        EXPECT_EQ(ListedTypes(f.list), std::vector<int>{PO_ACTION_GRAVITY});
    }
}

TEST(ActionListNetTest, ShortMessageStopsWithFalseAndAppliesNothing)
{
    ListFixture source;
    source.Set(PO_ACTION_LINEAR_MOVEMENT);
    std::vector<uint8_t> full = Written(source.list, PO_ACTION_LINEAR_MOVEMENT);
    // The full form is 27 bytes: a two-byte header, six floats and the flag byte.
    ASSERT_EQ(full.size(), 2u + 24 + 1);
    std::vector<uint8_t> removal = Bytes().U8(2).U8(0).data;
    for (const std::vector<uint8_t>* form : {&full, &removal}) {
        // Every prefix, including an empty one, must fail and leave the listed action and its
        // record untouched, for both the update form and the removal form.
        for (size_t cut = 0; cut < form->size(); ++cut) {
            SCOPED_TRACE(cut);
            ListFixture f;
            POActionRecord old = Record({0, 0, 1, 0, 0, 0}, 0);
            POAction* listed = f.Set(PO_ACTION_LINEAR_MOVEMENT, old);
            EXPECT_FALSE(Read(f.list, std::vector<uint8_t>(form->begin(), form->begin() + cut)));
            EXPECT_EQ(f.list.FindAction(PO_ACTION_LINEAR_MOVEMENT), listed);
            ExpectRecord(listed, old);
        }
    }
}

} // namespace

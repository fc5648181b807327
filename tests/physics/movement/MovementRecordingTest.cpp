// Recording a controller's moves to a file and replaying them. The file is
// read back here by a reader of its own, from the recording's layout:
// marker 186 + 9-byte input, marker 171 + 46-byte state, marker 0 at the end,
// little-endian.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics/PlayerFixture.h"

namespace {

// Action bits: forward and jump, ORed into a move's actions.
constexpr uint32_t kForward = 2;
constexpr uint32_t kJump = 32;

using Bytes = std::vector<uint8_t>;

// mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array. The folder and
// everything in it are removed on destruction.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/movementRecXXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string File(const char* name) const { return path + "/" + name; }

    std::string path;
};

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds the value from the highest byte down; for example, bytes 0x34 0x12 with size 2 give
// 0x1234. b.at throws past the end, so a short file fails the test rather than reading past it.
uint32_t Le(const Bytes& b, size_t at, int size)
{
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | b.at(at + static_cast<size_t>(i));
    return v;
}

float LeFloat(const Bytes& b, size_t at)
{
    uint32_t bits = Le(b, at, 4);
    float f;
    // memcpy moves the 4 bits-exact bytes into the float without breaking aliasing rules.
    std::memcpy(&f, &bits, 4);
    return f;
}

// Writes the lowest byte first. The bytes must already exist, since at() throws otherwise.
void PutLe(Bytes& b, size_t at, uint32_t v, int size)
{
    for (int i = 0; i < size; ++i)
        b.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
}

// The fields of one state record as the layout gives them.
struct StateFields {
    // The fields are in record order; ReadState gives each one's byte offset.
    int16_t velocity[3];
    uint8_t stepHeight;
    float position[4];
    uint16_t speed;
    uint8_t sinceLanded, sinceJumped;
    uint16_t sinceExplosion;
    uint8_t onGround, hasJumpVector, canBunnyHop, falling, jumpInvalidation;
    int32_t jumpAction, lastNonZeroAction;
    uint32_t externalInfluence;
};

// `at` is the first byte after marker 171. Velocity takes bytes 0–5, stepHeight 6, four floats for
// position 7–22, speed 23–24, and the single-byte counters and flags 25–33 (except sinceExplosion,
// which takes 27–28). The two actions take 34–41 and externalInfluence 42–45: 46 bytes in all.
StateFields ReadState(const Bytes& b, size_t at)
{
    StateFields s{};
    for (int i = 0; i < 3; ++i)
        s.velocity[i] = static_cast<int16_t>(Le(b, at + 2 * static_cast<size_t>(i), 2));
    s.stepHeight = b.at(at + 6);
    for (int i = 0; i < 4; ++i)
        s.position[i] = LeFloat(b, at + 7 + 4 * static_cast<size_t>(i));
    s.speed = static_cast<uint16_t>(Le(b, at + 23, 2));
    s.sinceLanded = b.at(at + 25);
    s.sinceJumped = b.at(at + 26);
    s.sinceExplosion = static_cast<uint16_t>(Le(b, at + 27, 2));
    s.onGround = b.at(at + 29);
    s.hasJumpVector = b.at(at + 30);
    s.canBunnyHop = b.at(at + 31);
    s.falling = b.at(at + 32);
    s.jumpInvalidation = b.at(at + 33);
    s.jumpAction = static_cast<int32_t>(Le(b, at + 34, 4));
    s.lastNonZeroAction = static_cast<int32_t>(Le(b, at + 38, 4));
    s.externalInfluence = Le(b, at + 42, 4);
    return s;
}

StateFields Snapshot(const PlayerController& c)
{
    // Value-initialised, so position[3] stays 0. The file's fourth float is checked against 0
    // separately.
    StateFields s{};
    for (int i = 0; i < 3; ++i)
        s.velocity[i] = c.quantizedVelocity[i];
    s.stepHeight = c.state.stepHeight;
    s.position[0] = c.state.position.x;
    s.position[1] = c.state.position.y;
    s.position[2] = c.state.position.z;
    s.speed = c.speed;
    s.sinceLanded = c.sinceLanded;
    s.sinceJumped = c.sinceJumped;
    s.sinceExplosion = c.sinceExplosion;
    s.onGround = c.onGround;
    s.hasJumpVector = c.hasJumpVector;
    s.canBunnyHop = c.canBunnyHop;
    s.falling = c.falling;
    s.jumpInvalidation = c.jumpInvalidation;
    s.jumpAction = c.jumpAction;
    s.lastNonZeroAction = c.lastNonZeroAction;
    s.externalInfluence = c.externalInfluence;
    return s;
}

// Only the first three position floats are compared; the fourth is checked apart.
void ExpectSameState(const StateFields& file, const StateFields& live, int move)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(file.velocity[i], live.velocity[i]) << "move " << move << " velocity " << i;
    EXPECT_EQ(file.stepHeight, live.stepHeight) << move;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(file.position[i], live.position[i]) << "move " << move << " position " << i;
    EXPECT_EQ(file.speed, live.speed) << move;
    EXPECT_EQ(file.sinceLanded, live.sinceLanded) << move;
    EXPECT_EQ(file.sinceJumped, live.sinceJumped) << move;
    EXPECT_EQ(file.sinceExplosion, live.sinceExplosion) << move;
    EXPECT_EQ(file.onGround, live.onGround) << move;
    EXPECT_EQ(file.hasJumpVector, live.hasJumpVector) << move;
    EXPECT_EQ(file.canBunnyHop, live.canBunnyHop) << move;
    EXPECT_EQ(file.falling, live.falling) << move;
    EXPECT_EQ(file.jumpInvalidation, live.jumpInvalidation) << move;
    EXPECT_EQ(file.jumpAction, live.jumpAction) << move;
    EXPECT_EQ(file.lastNonZeroAction, live.lastNonZeroAction) << move;
    EXPECT_EQ(file.externalInfluence, live.externalInfluence) << move;
}

struct Move {
    uint8_t ms;
    uint32_t actions;
    uint16_t yaw;
    uint16_t pitch;
};

// Fills the live input the way a frame would, then runs one move with playerMove(true).
void RunMove(PlayerController& c, const Move& m)
{
    c.liveInput.milliseconds = m.ms;
    c.liveInput.actions = m.actions;
    c.liveInput.yaw = m.yaw;
    c.liveInput.pitch = m.pitch;
    c.playerMove(true);
}

// Walks, turns and jumps: long frames are split inside the move, the jump
// changes the flags and counters.
std::vector<Move> Walk(int count)
{
    std::vector<Move> moves;
    for (int i = 0; i < count; ++i) {
        // Jump is added on moves 4, 14, 24, …. Each move i with i % 3 == 0 lasts 40 ms, the others
        // 20 ms. Yaw grows by 300 each move, cut to 16 bits by the cast, and pitch counts down
        // from 65000.
        uint32_t actions = i % 10 == 4 ? (kForward | kJump) : kForward;
        moves.push_back({static_cast<uint8_t>(i % 3 == 0 ? 40 : 20), actions, static_cast<uint16_t>(i * 300),
                         static_cast<uint16_t>(65000 - i)});
    }
    return moves;
}

const Vector3 kStart(0.0f, 1.1f, 0.0f);

// Records a walk of count moves from the start in a world of its own; the
// controller's end closes the file. Answers the state after the last move.
StateFields RecordWalk(const std::string& path, int count)
{
    // The PlayerWorld dies at return, destroying the controller, which ends the recording; the
    // snapshot is taken before that.
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(kStart);
    c.StartRecording(path.c_str());
    for (const Move& m : Walk(count))
        RunMove(c, m);
    return Snapshot(c);
}

TEST(MovementRecording, ThreeMovesMakeTheLaidOutFile)
{
    TempFolder folder;
    const std::string path = folder.File("movement.bin");
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(kStart);
    const std::vector<Move> moves = {
        {20, kForward, 1000, 0xfff0}, {30, kForward | kJump | 0x40, 0x8001, 7}, {255, 0, 12, 0}};
    std::vector<StateFields> after;
    c.StartRecording(path.c_str());
    ASSERT_NE(c.recording, nullptr);
    for (const Move& m : moves) {
        RunMove(c, m);
        after.push_back(Snapshot(c));
    }
    c.EndRecording();
    EXPECT_EQ(c.recording, nullptr);

    Bytes file = ReadFile(path);
    // Each move writes 10 bytes of input (marker plus 9) and 47 of state (marker plus 46), and one
    // end byte follows: 3 × 57 + 1 = 172.
    ASSERT_EQ(file.size(), 172u);
    size_t at = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        ASSERT_EQ(file.at(at), 186) << i;
        // The input as the move received it, before it masks the bits.
        EXPECT_EQ(file.at(at + 1), moves[i].ms) << i;
        EXPECT_EQ(Le(file, at + 2, 4), moves[i].actions) << i;
        EXPECT_EQ(Le(file, at + 6, 2), moves[i].yaw) << i;
        EXPECT_EQ(Le(file, at + 8, 2), moves[i].pitch) << i;
        at += 10;
        ASSERT_EQ(file.at(at), 171) << i;
        StateFields s = ReadState(file, at + 1);
        ExpectSameState(s, after[i], static_cast<int>(i));
        EXPECT_EQ(s.position[3], 0.0f);
        at += 47;
    }
    EXPECT_EQ(file.at(at), 0);
    // The moves did something worth recording.
    EXPECT_NE(after[0].velocity[2], 0);
}

TEST(MovementRecording, ReplayOnTheSameStartReportsNoDifferences)
{
    for (int count : {3, 40}) {
        TempFolder folder;
        const std::string path = folder.File("movement.bin");
        StateFields recorded = RecordWalk(path, count);
        // The controller's end wrote the end marker.
        Bytes file = ReadFile(path);
        // For 3 moves this is 172 bytes; for 40 moves, 2281.
        ASSERT_EQ(file.size(), static_cast<size_t>(count) * 57 + 1) << count;
        EXPECT_EQ(file.back(), 0);

        PlayerWorld w;
        PlayerController& replay = w.AddPlayer(kStart);
        // The answer counts the differences the replay reports; none are expected from the same
        // start.
        EXPECT_EQ(replay.TestMovement(path.c_str()), 0u) << count;
        ExpectSameState(Snapshot(replay), recorded, count);
        EXPECT_NEAR(replay.GetBody()->GetPosition().z, recorded.position[2], 1e-5f) << count;
    }
}

TEST(MovementRecording, ReplayTakesTheRecordedStateOverTheControllers)
{
    TempFolder folder;
    const std::string path = folder.File("movement.bin");
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(kStart);
    c.StartRecording(path.c_str());
    for (const Move& m : Walk(12))
        RunMove(c, m);
    StateFields recorded = Snapshot(c);

    // Elsewhere and moving: the first state record corrects the position and
    // the velocity, and the replay ends where the recording did. The replay
    // also ends the running recording, so the file is whole.
    c.Teleport(Vector3(20.0f, 1.1f, 20.0f));
    c.quantizedVelocity[0] = 500;
    c.externalInfluence = 0;
    EXPECT_GT(c.TestMovement(path.c_str()), 0u);
    EXPECT_EQ(c.recording, nullptr);
    EXPECT_EQ(ReadFile(path).back(), 0);
    ExpectSameState(Snapshot(c), recorded, 12);
}

TEST(MovementRecording, InfluencedFrameReportsNothingAndAdoptsTheFile)
{
    TempFolder folder;
    const std::string path = folder.File("movement.bin");
    RecordWalk(path, 3);
    Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), 172u);
    // The second state record: pushed from outside five more times, and moved.
    const size_t second = 57 + 10 + 1;
    StateFields s = ReadState(file, second);
    // externalInfluence is at field offset 42.
    PutLe(file, second + 42, s.externalInfluence + 5, 4);
    uint32_t x;
    float moved = s.position[0] + 3.0f;
    std::memcpy(&x, &moved, 4);
    // position.x is at field offset 7.
    PutLe(file, second + 7, x, 4);
    // The third move then starts from there; drop its record so the
    // controller's position shows what the second frame adopted.
    file.resize(second + 46);
    file.push_back(0);
    WriteFile(path, file);

    PlayerWorld w;
    PlayerController& replay = w.AddPlayer(kStart);
    // With the influence count raised, the frame takes the file's position without reporting a
    // difference.
    EXPECT_EQ(replay.TestMovement(path.c_str()), 0u);
    EXPECT_EQ(replay.state.position.x, moved);
    EXPECT_EQ(replay.externalInfluence, s.externalInfluence + 5);

    // Without the influence the same change is reported.
    PutLe(file, second + 42, s.externalInfluence, 4);
    WriteFile(path, file);
    PlayerWorld w2;
    PlayerController& again = w2.AddPlayer(kStart);
    // Same file with the original influence count: the moved position now counts as one
    // difference.
    EXPECT_EQ(again.TestMovement(path.c_str()), 1u);
    EXPECT_EQ(again.state.position.x, moved);
}

TEST(MovementRecording, EveryRecordingEndsWithItsMarker)
{
    TempFolder folder;
    const std::string first = folder.File("first.bin");
    const std::string second = folder.File("second.bin");
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(kStart);
    c.StartRecording(first.c_str());
    RunMove(c, {20, kForward, 0, 0});
    // A new recording first ends the old one.
    c.StartRecording(second.c_str());
    Bytes firstFile = ReadFile(first);
    // One move, 57 bytes, plus the end marker.
    ASSERT_EQ(firstFile.size(), 58u);
    EXPECT_EQ(firstFile.back(), 0);
    RunMove(c, {20, kForward, 0, 0});
    RunMove(c, {20, kForward, 0, 0});
    // The controller's destruction ends the running one.
    w.controllers.clear();
    Bytes secondFile = ReadFile(second);
    ASSERT_EQ(secondFile.size(), 115u);
    EXPECT_EQ(secondFile.back(), 0);
    EXPECT_EQ(ReadFile(first), firstFile);
}

TEST(MovementRecording, UnopenableFilesLeaveTheControllerAlone)
{
    TempFolder folder;
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(kStart);
    // The folder does not exist, so no file opens and `recording` stays null. The move that
    // follows still runs.
    c.StartRecording(folder.File("no/such/folder/movement.bin").c_str());
    EXPECT_EQ(c.recording, nullptr);
    RunMove(c, {20, kForward, 0, 0});
    StateFields before = Snapshot(c);
    EXPECT_EQ(c.TestMovement(folder.File("missing.bin").c_str()), 0u);
    ExpectSameState(Snapshot(c), before, 0);
}

// Ten bytes: the given marker, a 20 ms duration, forward as the actions, the given yaw and a pitch
// of 0.
Bytes InputRecord(uint8_t marker, uint16_t yaw)
{
    Bytes b(10, 0);
    b[0] = marker;
    b[1] = 20;
    PutLe(b, 2, kForward, 4);
    PutLe(b, 6, yaw, 2);
    return b;
}

Bytes Prefix(const Bytes& bytes, size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(MovementRecording, DamagedFilesStopTheReplayCleanly)
{
    // A state record far away, so an applied one shows in the position.
    Bytes farState(47, 0);
    // The record is zeroed apart from marker 171 and position.x = 500, at byte 8 (the marker plus
    // field offset 7).
    farState[0] = 171;
    uint32_t far;
    float farX = 500.0f;
    std::memcpy(&far, &farX, 4);
    PutLe(farState, 8, far, 4);

    struct Case {
        const char* name;
        Bytes file;
        int moves;         // inputs run
        uint16_t lastYaw;  // the yaw of the last input run
        bool farApplied;
    } cases[] = {
        {"empty", {}, 0, 0, false},
        {"input cut short", Prefix(InputRecord(186, 5), 6), 0, 0, false},
        {"input without a next marker", InputRecord(186, 11), 1, 11, false},
        {"state cut short", Prefix(farState, 30), 0, 0, false},
        {"whole state without an end", farState, 0, 0, true},
        {"end marker stops", Join({InputRecord(186, 21), {0}, InputRecord(186, 22)}), 1, 21, false},
        {"other markers are inputs", Join({InputRecord(7, 31), InputRecord(255, 32), InputRecord(1, 33)}), 3, 33,
         false},
        {"input then state cut short", Join({InputRecord(186, 41), Prefix(farState, 46)}),
         1, 41, false},
    };
    TempFolder folder;
    const std::string path = folder.File("damaged.bin");
    for (const Case& k : cases) {
        WriteFile(path, k.file);
        PlayerWorld w;
        PlayerController& c = w.AddPlayer(kStart);
        // A yaw no input record uses, so a replay that runs no input leaves it in place.
        c.liveInput.yaw = 9999;
        c.TestMovement(path.c_str());
        if (k.moves == 0)
            EXPECT_EQ(c.liveInput.yaw, 9999) << k.name;
        else
            EXPECT_EQ(c.liveInput.yaw, k.lastYaw) << k.name;
        EXPECT_EQ(c.state.position.x == 500.0f, k.farApplied) << k.name;
        // Whatever stops the replay must not leave a non-finite height in the state.
        EXPECT_TRUE(std::isfinite(c.state.position.y)) << k.name;
    }
}

} // namespace

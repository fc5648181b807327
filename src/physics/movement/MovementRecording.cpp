// Recording a player controller's moves to a file and replaying them through
// the same move code, to show that the movement repeats exactly.
//
// File layout: a sequence of records, each introduced by one marker byte;
// all numbers little-endian, floats IEEE single precision.
//   186  input record, 9 bytes, written before each move:
//          0  u8   frame milliseconds
//          1  u32  action bits
//          5  i16  yaw word
//          7  i16  pitch word
//   171  state record, 46 bytes, written after each move:
//          0  i16  quantised velocity x, 2 y, 4 z
//          6  u8   step height, hundredths
//          7  f32  position x, 11 y, 15 z, 19 w (the controller keeps three
//                  components; w is written as 0 and not read back)
//         23  u16  speed, thousandths of a unit per second
//         25  u8   since landed, ms
//         26  u8   since jumped, ms
//         27  u16  since explosion, ms
//         29  u8   on ground, 30 has jump vector, 31 can bunny hop,
//                  32 falling, 33 jump invalidation (each 0 or 1)
//         34  i32  jump action
//         38  i32  last non-zero action
//         42  u32  external influence
//     0  end of the recording, nothing follows.
// A replay reads any marker other than 0 and 171 as an input record, and
// stops at the end of the file when the end marker is missing.
#include "physics/movement/PlayerController.h"

#include <cmath>
#include <cstring>

#include "core/LogFile.h"
#include "core/Stream.h"
#include "fs/FileSystem.h"

namespace {

constexpr uint8_t kEndMarker = 0;
constexpr uint8_t kInputMarker = 186;
constexpr uint8_t kStateMarker = 171;
constexpr int kInputRecordSize = 9;
constexpr int kStateRecordSize = 46;
constexpr float kPositionTolerance = 0.001f;

void PutU16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutF32(uint8_t* at, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(at, bits);
}

uint16_t GetU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

uint32_t GetU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

float GetF32(const uint8_t* at)
{
    uint32_t bits = GetU32(at);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Whole records only: a record cut short by the end of the file is not used.
bool ReadRecord(Stream& stream, uint8_t* buffer, int size)
{
    return stream.Read(buffer, size) == size;
}

bool ReadMarker(Stream& stream, uint8_t& marker)
{
    return stream.Read(&marker, 1) == 1;
}

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

// One compared field: a difference goes to the log (and is counted) unless
// the frame was influenced from outside; the recorded value is taken either
// way.
struct StateReconciler {
    LogFile& log;
    bool influenced;
    uint32_t reported = 0;

    template <class T, class Shown>
    void Number(T& local, T recorded, const char* line, Shown)
    {
        if (local == recorded)
            return;
        Report(line, static_cast<Shown>(local), static_cast<Shown>(recorded));
        local = recorded;
    }

    void Flag(uint8_t& local, uint8_t recordedByte, const char* line)
    {
        uint8_t recorded = recordedByte != 0 ? 1 : 0;
        if ((local != 0) == (recorded != 0))
            return;
        if (!influenced) {
            ++reported;
            log.Printf(line, TrueFalse(local != 0), TrueFalse(recorded != 0));
        }
        local = recorded;
    }

    template <class Shown>
    void Report(const char* line, Shown local, Shown recorded)
    {
        if (!influenced) {
            ++reported;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            log.Printf(line, local, recorded);
#pragma GCC diagnostic pop
        }
    }
};

} // namespace

void PlayerController::StartRecording(const char* name)
{
    // A running recording is finished first, so the old file stays whole.
    EndRecording();
    recording = gFileSystem.OpenForWrite(name, "wb");
}

void PlayerController::EndRecording()
{
    if (!recording)
        return;
    recording->Write(&kEndMarker, 1);
    gFileSystem.Close(recording);
    recording = nullptr;
}

void PlayerController::RecordInput()
{
    if (!recording)
        return;
    uint8_t record[1 + kInputRecordSize];
    record[0] = kInputMarker;
    record[1] = savedInput.milliseconds;
    PutU32(record + 2, savedInput.actions);
    PutU16(record + 6, savedInput.yaw);
    PutU16(record + 8, savedInput.pitch);
    recording->Write(record, sizeof record);
}

void PlayerController::RecordState()
{
    if (!recording)
        return;
    uint8_t record[1 + kStateRecordSize];
    record[0] = kStateMarker;
    uint8_t* r = record + 1;
    for (int i = 0; i < 3; ++i)
        PutU16(r + 2 * i, static_cast<uint16_t>(quantizedVelocity[i]));
    r[6] = state.stepHeight;
    PutF32(r + 7, state.position.x);
    PutF32(r + 11, state.position.y);
    PutF32(r + 15, state.position.z);
    PutF32(r + 19, 0.0f);
    PutU16(r + 23, speed);
    r[25] = sinceLanded;
    r[26] = sinceJumped;
    PutU16(r + 27, sinceExplosion);
    r[29] = onGround;
    r[30] = hasJumpVector;
    r[31] = canBunnyHop;
    r[32] = falling;
    r[33] = jumpInvalidation;
    PutU32(r + 34, static_cast<uint32_t>(jumpAction));
    PutU32(r + 38, static_cast<uint32_t>(lastNonZeroAction));
    PutU32(r + 42, externalInfluence);
    recording->Write(record, sizeof record);
}

bool PlayerController::ReadRecordedInput(Stream& stream)
{
    uint8_t r[kInputRecordSize];
    if (!ReadRecord(stream, r, kInputRecordSize))
        return false;
    savedInput.milliseconds = r[0];
    savedInput.actions = GetU32(r + 1);
    savedInput.yaw = GetU16(r + 5);
    savedInput.pitch = GetU16(r + 7);
    return true;
}

uint32_t PlayerController::CompareRecordedState(LogFile& log, Stream& stream, uint32_t& frame)
{
    log.Printf("============= %u ===================\n", frame);
    ++frame;
    uint8_t r[kStateRecordSize];
    if (!ReadRecord(stream, r, kStateRecordSize))
        return 0;

    const uint32_t recordedInfluence = GetU32(r + 42);
    const bool influenced = externalInfluence < recordedInfluence;
    if (influenced)
        log.Printf("Externally influenced %d times\n", static_cast<int>(recordedInfluence - externalInfluence));
    externalInfluence = recordedInfluence;

    StateReconciler field{log, influenced};
    field.Number(quantizedVelocity[0], static_cast<int16_t>(GetU16(r)), "Velocity X local: %d, from file: %d\n",
                 int{});
    field.Number(quantizedVelocity[1], static_cast<int16_t>(GetU16(r + 2)), "Velocity Y local: %d, from file: %d\n",
                 int{});
    field.Number(quantizedVelocity[2], static_cast<int16_t>(GetU16(r + 4)), "Velocity Z local: %d, from file: %d\n",
                 int{});
    field.Number(state.stepHeight, r[6], "Last height of step local: %u, from file: %u\n", unsigned{});

    const Vector3 recordedPosition(GetF32(r + 7), GetF32(r + 11), GetF32(r + 15));
    const Vector3 local = state.position;
    // A NaN on either side counts as a difference, so the file's value wins.
    const bool samePosition = std::fabs(local.x - recordedPosition.x) <= kPositionTolerance &&
                              std::fabs(local.y - recordedPosition.y) <= kPositionTolerance &&
                              std::fabs(local.z - recordedPosition.z) <= kPositionTolerance;
    if (!samePosition) {
        if (!influenced) {
            ++field.reported;
            log.Printf("Position local: (%f,%f,%f), from file: (%f,%f,%f)\n", local.x, local.y, local.z,
                       recordedPosition.x, recordedPosition.y, recordedPosition.z);
        }
        state.position = recordedPosition;
    }

    field.Number(speed, GetU16(r + 23), "Speed local: %d, from file: %d\n", int16_t{});
    field.Number(sinceLanded, r[25], "Since landed local: %d, from file: %d\n", int8_t{});
    field.Number(sinceJumped, r[26], "Since jumped local: %d, from file: %d\n", int8_t{});
    field.Number(sinceExplosion, GetU16(r + 27), "Since explosion local: %d, from file: %d\n", int16_t{});
    field.Flag(onGround, r[29], "On ground local: %s, from file: %s\n");
    field.Flag(hasJumpVector, r[30], "Has jump vector local: %s, from file: %s\n");
    field.Flag(canBunnyHop, r[31], "Can bunny hop local: %s, from file: %s\n");
    field.Flag(falling, r[32], "Falling local: %s, from file: %s\n");
    field.Flag(jumpInvalidation, r[33], "Jump invalidation local: %s, from file: %s\n");
    field.Number(jumpAction, static_cast<int32_t>(GetU32(r + 34)), "Jump action local: %d, from file: %d\n", int{});
    field.Number(lastNonZeroAction, static_cast<int32_t>(GetU32(r + 38)),
                 "Last nonzero action local: %d, from file: %d\n", int{});
    return field.reported;
}

uint32_t PlayerController::TestMovement(const char* name)
{
    EndRecording();
    Stream* stream = gFileSystem.Open(name, "rb");
    if (!stream) {
        gLog.Printf("Couldn't open file: %s !\n", name);
        return 0;
    }
    uint32_t differences = ReplayRecording(*stream);
    gFileSystem.Close(stream);
    return differences;
}

uint32_t PlayerController::ReplayRecording(Stream& stream)
{
    LogFile log;
    log.Open("movementTestLog.txt");
    uint32_t frame = 0;
    uint32_t differences = 0;
    uint8_t marker = kEndMarker;
    bool more = ReadMarker(stream, marker);
    while (more && marker != kEndMarker) {
        if (marker == kStateMarker) {
            differences += CompareRecordedState(log, stream, frame);
            more = ReadMarker(stream, marker);
            continue;
        }
        if (!ReadRecordedInput(stream))
            break;
        more = ReadMarker(stream, marker);
        playerMove(false);
    }
    log.Close();
    return differences;
}

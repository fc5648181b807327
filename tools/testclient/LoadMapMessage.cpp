/*
 * Reads the map message from raw bytes: the type byte, a zero-terminated map name, the movement
 * settings block and two u32 values. ReadLoadMapMessage finds where the name ends and passes the
 * rest to ReadMoveSettingsBlock, which fills fields in table order. It then reads the values that
 * follow the block's stated length. Field looks a value up by name in kMoveSettingsFields, whose
 * order matches fields.
 */
#include "LoadMapMessage.h"

#include <cmath>
#include <cstring>

// Offsets start at 2, after the u16 length, and step by 4 except for the one-byte field at 138;
// the last field ends at 151, kMoveSettingsBlockSize.
const MoveSettingsField kMoveSettingsFields[38] = {
    {2, 4, "MultiPlayerMove.AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens"},
    {6, 4, "MultiPlayerMove.SecondsWhenYouCanBunnyHopAfterLanding"},
    {10, 4, "MultiPlayerMove.SecondsWhenYouCanBunnyHopBeforeLanding"},
    {14, 4, "MultiPlayerMove.PlayerSpeed"},
    {18, 4, "MultiPlayerMove.AccelerationWhenWalking"},
    {22, 4, "MultiPlayerMove.BunnyHopAcceleration"},
    {26, 4, "MultiPlayerMove.JumpStrength"},
    {30, 4, "MultiPlayerMove.StairsUpSpeed"},
    {34, 4, "MultiPlayerMove.StairsDownSpeed"},
    {38, 4, "MultiPlayerMove.MaximalItemPushMass"},
    {42, 4, "MultiPlayerMove.MaximalBunnyHopSpeed"},
    {46, 4, "GlobalData.Gravity"},
    {50, 4, "MultiPlayerMinimalFallSpeedToDisableJump"},
    {54, 4, "MultiPlayerMove.SlowdownDuringJump"},
    {58, 4, "MultiPlayerMove.StrongAirControl"},
    {62, 4, "MultiPlayerMove.WeakAirControl"},
    {66, 4, "PlayerMove.IceSlideModifier"},
    {70, 4, "MultiPlayerMove.SlopeAngleToSlide"},
    {74, 4, "MultiPlayerMove.MinimalTimeBetweenBunnyHops"},
    {78, 4, "MultiPlayerMove.BunnyHopDifficulty"},
    {82, 4, "MultiPlayerMove.ShockedTime"},
    {86, 4, "MultiPlayerMove.ExplosionShockedTime"},
    {90, 4, "MultiPlayerMove.MinimalExplosionImpulse"},
    {94, 4, "PromodePlayerMove.PlayerSpeed"},
    {98, 4, "PromodePlayerMove.StrafeSpeedModifier"},
    {102, 4, "PromodePlayerMove.JumpStrength"},
    {106, 4, "PromodePlayerMove.MinimalFallSpeedToDisableJump"},
    {110, 4, "PromodePlayerMove.GroundFriction"},
    {114, 4, "PromodePlayerMove.StopSpeedFactor"},
    {118, 4, "PromodePlayerMove.GroundFrictionModifierNearFalls"},
    {122, 4, "PromodePlayerMove.AirAcceleration"},
    {126, 4, "PromodePlayerMove.GroundAcceleration"},
    {130, 4, "PromodePlayerMove.AirMaxAccelerationSpeedModifier"},
    {134, 4, "PromodePlayerMove.Gravity"},
    {138, 1, "PromodePlayerMove.DoubleJump"},
    {139, 4, "PromodePlayerMove.SecondsYouHaveSameSpeedAfterLanding"},
    {143, 4, "PromodePlayerMove.HorizontalSpeedAfterLandingMultiplier"},
    {147, 4, "MultiPlayerMove.DecelerationWhenWalking"},
};

namespace {

// Assembles the value from the last byte down, so bytes 0x97 0x00 read as 151.
uint32_t LittleEndian(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

float LoadMapMessage::Field(const char* name) const
{
    // fields is a prefix of the table, so index i names the same field in both; a name beyond a
    // short block, or an unknown name, gives NaN.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (std::strcmp(kMoveSettingsFields[i].name, name) == 0)
            return fields[i];
    }
    return std::nanf("");
}

size_t ReadMoveSettingsBlock(const uint8_t* data, size_t size, LoadMapMessage& out)
{
    // Cleared first, so a failed read leaves no fields.
    out.fields.clear();
    if (size < 2)
        return 0;
    out.blockLength = static_cast<uint16_t>(LittleEndian(data, 2));
    // The length counts its own two bytes and must not run past the bytes given.
    if (out.blockLength < 2 || out.blockLength > size)
        return 0;
    for (const MoveSettingsField& f : kMoveSettingsFields) {
        // Offsets only grow, so the first field past the block's end stops the read: a length of
        // 100 keeps the 24 fields up to offset 94.
        if (f.offset + f.size > out.blockLength)
            break;
        uint32_t bits = LittleEndian(data + f.offset, f.size);
        // A one-byte field becomes its numeric value, while four-byte fields keep their bits as a
        // float.
        float value = static_cast<float>(bits);
        if (f.size == 4)
            std::memcpy(&value, &bits, sizeof(value));
        out.fields.push_back(value);
    }
    return out.blockLength;
}

bool ReadLoadMapMessage(const uint8_t* data, size_t size, LoadMapMessage& out, size_t* used)
{
    if (size < 1 || data[0] != 11)
        return false;
    const void* end = std::memchr(data + 1, 0, size - 1);
    if (!end)
        return false;
    // For bytes 11 'a' 'b' 0 the zero is at index 3, at becomes 4, and the name is the 2 bytes
    // after the type byte.
    size_t at = static_cast<const uint8_t*>(end) - data + 1;
    out.mapName.assign(reinterpret_cast<const char*>(data + 1), at - 2);
    size_t block = ReadMoveSettingsBlock(data + at, size - at, out);
    if (block == 0)
        return false;
    at += block;
    // block never exceeds size - at, so this cannot underflow; the map size and step rate need 8
    // more bytes.
    if (size - at < 8)
        return false;
    out.mapSize = LittleEndian(data + at, 4);
    out.stepsPerSecond = LittleEndian(data + at + 4, 4);
    if (used)
        *used = at + 8;
    return true;
}

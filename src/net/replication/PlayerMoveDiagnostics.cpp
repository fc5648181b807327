// Log diagnostics of the player block: a round trip of the input delta, and
// dumps and comparisons of inputs and movement snapshots. Nothing in the
// frame code calls them; they are for chasing prediction mismatches.
#include "net/channel/PlayerInput.h"
#include "net/channel/PlayerMoveSnapshot.h"

#include <cstdarg>
#include <cstdio>

#include "core/LogFile.h"
#include "net/channel/NetMessage.h"

namespace {

// The format attribute lets the compiler check each call's arguments against its format string.
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Printed(const char* format, ...)
{
    // vsnprintf cuts anything past 511 characters and still terminates the text, so long dumps
    // come back shortened instead of overrunning.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// A line for a field that differs; floats compare exactly (NaN differs).
void Compare(std::vector<std::string>& out, const char* name, int sent, int received)
{
    if (sent != received)
        out.push_back(Printed("%s sent: %d, received: %d\n", name, sent, received));
}

void Compare(std::vector<std::string>& out, const char* name, float sent, float received)
{
    if (sent != received)
        out.push_back(Printed("%s sent: %f, received: %f\n", name, double(sent), double(received)));
}

} // namespace

// Round trip: the delta against base is written, the message finished and rewound, then read back
// into a fresh input; success needs no read error, every written byte consumed and a result equal
// to this input.
bool PlayerInput::TestDelta(const PlayerInput& base) const
{
    NetMessage msg(32);
    WriteDelta(msg, base);
    msg.Finish();
    msg.Rewind();
    PlayerInput back;
    back.ReadDelta(msg, base);
    if (!msg.HasError() && msg.IsAtEnd() && back == *this)
        return true;
    gLog.Printf("PlayerInput failed delta send test!!!\n");
    return false;
}

std::string PlayerInput::DumpText() const
{
    // Actions print as eight hex digits so each bit can be read off.
    return Printed("PlayerInput: ms %u, actions 0x%08X, yaw %u, pitch %u\n", unsigned(milliseconds),
                   unsigned(actions), unsigned(yaw), unsigned(pitch));
}

void PlayerInput::Dump() const
{
    gLog.Printf("%s", DumpText().c_str());
}

std::string PlayerMoveSnapshot::DumpText() const
{
    return Printed("PlayerMoveSnapshot: velocity %d %d %d, step height %u, position %f %f %f, speed %u, "
                   "landed %u ms, jumped %u ms, explosion %u ms, flags1 0x%02X, flags2 0x%02X, MP byte %u, "
                   "influences %u\n",
                   velocity[0], velocity[1], velocity[2], unsigned(lastStepHeight), position.x, position.y,
                   position.z, unsigned(speed), unsigned(msSinceLanded), unsigned(msSinceJumped),
                   unsigned(msSinceExplosion), unsigned(flags1), unsigned(flags2), unsigned(mpByte),
                   unsigned(influenceCount));
}

void PlayerMoveSnapshot::Dump() const
{
    gLog.Printf("%s", DumpText().c_str());
}

// One line per differing field, none when the snapshots match; influenceCount is dumped but not
// compared here.
std::vector<std::string> PlayerMoveSnapshot::Differences(const PlayerMoveSnapshot& received) const
{
    std::vector<std::string> out;
    // Integer fields widen to int so each goes through the int overload and prints with %d.
    Compare(out, "Velocity X", int(velocity[0]), int(received.velocity[0]));
    Compare(out, "Velocity Y", int(velocity[1]), int(received.velocity[1]));
    Compare(out, "Velocity Z", int(velocity[2]), int(received.velocity[2]));
    Compare(out, "Last height of step", int(lastStepHeight), int(received.lastStepHeight));
    // Positions compare as floats, exactly, so any rounding picked up in transport shows as a
    // difference.
    Compare(out, "Position X", position.x, received.position.x);
    Compare(out, "Position Y", position.y, received.position.y);
    Compare(out, "Position Z", position.z, received.position.z);
    Compare(out, "Speed", int(speed), int(received.speed));
    Compare(out, "Ms since landed", int(msSinceLanded), int(received.msSinceLanded));
    Compare(out, "Ms since jumped", int(msSinceJumped), int(received.msSinceJumped));
    Compare(out, "Ms since explosion", int(msSinceExplosion), int(received.msSinceExplosion));
    Compare(out, "Flags 1", int(flags1), int(received.flags1));
    Compare(out, "Flags 2", int(flags2), int(received.flags2));
    Compare(out, "MP byte", int(mpByte), int(received.mpByte));
    return out;
}

void PlayerMoveSnapshot::LogDifferences(const PlayerMoveSnapshot& received) const
{
    // Each line already ends in a newline, so it is printed as it stands.
    for (const std::string& line : Differences(received))
        gLog.Printf("%s", line.c_str());
}

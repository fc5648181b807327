// SOUND, SOUND3D, SOUND2D and SND: sound playback. The server has no sound
// system; every entry ignores its arguments and gives its fixed answer. -1
// is the handle of no sound, which the scripts hand back.
#include "bindings/ScriptStubs.h"

namespace {
using namespace ScriptStub;
} // namespace

// Entries that give a value answer as a silent mixer would: -1 handles from Play2D and Play3D, 1
// for the stream low-pass, 0 providers and 0 falloff, No Audio for the provider names, None from
// SetNextSuccesful3DSoundProvider and false from Set3DSoundProvider. The closing null pair ends
// the list for Lua's registration loop.
const luaL_Reg gLibSOUND[] = {
    {"Play2D", Numbers<-1>},
    {"Play3D", Numbers<-1>},
    {"SetPlayerPos", Nothing},
    {"SetPlayerOrientation", Nothing},
    {"StreamLoad", Nothing},
    {"StreamPlay", Nothing},
    {"StreamDelete", Nothing},
    {"StreamPause", Nothing},
    {"StreamResume", Nothing},
    {"StreamSetVolume", Nothing},
    {"StreamGetVolume", Numbers<1>},   // full volume
    {"StreamSetLowPass", Nothing},
    {"StreamGetLowPass", Numbers<1>},
    {"SetMasterVolume", Nothing},
    {"ApplySoundSettings", Nothing},
    {"SetObstructionProperties", Nothing},
    {"GetNumOfProviders", Numbers<0>},
    {"SetNextSuccesful3DSoundProvider", Words<"None">},
    {"Set3DSoundProvider", Bool<false>},
    {"GetCurrent3DSoundProviderName", Words<"No Audio">},
    {"Get3DSoundProviderName", Words<"No Audio">},
    {"Set3DSoundProviderByName", Nothing},
    {"Set3DSoundFalloff", Nothing},
    {"Get3DSoundFalloff", Numbers<0>},
    {"SetRoomType", Nothing},
    {"SetSoundSpeedRandomizer", Nothing},
    {"SetSoundProperties", Nothing},
    {"GlobalSetLowPass", Nothing},
    {"PreloadFile", Nothing},
    {"Reset", Nothing},
    {"SaveGame_ResumeSounds", Nothing},
    {"StopAllSounds", Nothing},
    {nullptr, nullptr},
};

// Create yields the -1 handle that the other entries then receive and ignore; IsPlaying always
// answers false, so any poll reports the sound stopped, and GetLowPass reports 1.
const luaL_Reg gLibSOUND3D[] = {
    {"Create", Numbers<-1>},
    {"Delete", Nothing},
    {"Play", Nothing},
    {"PlayAndForget", Nothing},
    {"Forget", Nothing},
    {"Pause", Nothing},
    {"Resume", Nothing},
    {"Stop", Nothing},
    {"IsPlaying", Bool<false>},
    {"SetLoopCount", Nothing},
    {"SetVolume", Nothing},
    {"SetLowPass", Nothing},
    {"GetLowPass", Numbers<1>},
    {"SetPosition", Nothing},
    {"SetOrientation", Nothing},
    {"SetVelocity", Nothing},
    {"SetHearingDistance", Nothing},
    {"SetObstructed", Nothing},
    {"SetIntensity", Nothing},
    {"DisableRandomize", Nothing},
    {nullptr, nullptr},
};

// Same answers as SOUND3D for a non-positional sound: Create gives -1, IsPlaying false and
// GetLowPass 1; the position, orientation, velocity, distance, obstruction and intensity setters
// have no entries here, while SetSoundSpeed is added.
const luaL_Reg gLibSOUND2D[] = {
    {"Create", Numbers<-1>},
    {"Delete", Nothing},
    {"Play", Nothing},
    {"Forget", Nothing},
    {"PlayAndForget", Nothing},
    {"Pause", Nothing},
    {"Resume", Nothing},
    {"Stop", Nothing},
    {"IsPlaying", Bool<false>},
    {"SetLoopCount", Nothing},
    {"SetVolume", Nothing},
    {"SetLowPass", Nothing},
    {"GetLowPass", Numbers<1>},
    {"DisableRandomize", Nothing},
    {"SetSoundSpeed", Nothing},
    {nullptr, nullptr},
};

// GetSound3DPtr answers the same -1 handle as SOUND3D.Create, IsPlaying is false, and the
// remaining entries return no values.
const luaL_Reg gLibSND[] = {
    {"Setup3D", Nothing},
    {"Play", Nothing},
    {"Stop", Nothing},
    {"IsPlaying", Bool<false>},
    {"SetVelocityScaleFactor", Nothing},
    {"GetSound3DPtr", Numbers<-1>},
    {nullptr, nullptr},
};

#pragma once

#include "core/String.h"

// The server program's top level: start-up, one pass of the main loop, the
// end routine and the script globals only the server defines.
bool PreInit();
bool StartServer(const String& commandLine);
// False when the server is to end: a stop signal came in.
bool ServerFrame();
[[noreturn]] void ShutdownServer();
void RegisterServerFunctions();

// Drops every '#' together with the character that follows it.
String StripColorCodes(const char* text);

// The map-list key of a game mode, or null for a mode that names none.
const char* GetGameModeMapListKey(const char* gameMode);

// The program's arguments from the first on, each followed by one blank.
String JoinArguments(int argc, char** argv);

// The Engine's command line. The administrator's own arguments come first, so
// the configured map and port (later occurrences) win over typed ones.
String BuildEngineCommandLine(const String& typed, const char* mapName, int port);

// Connects the Engine to the subsystems built so far.
void InstallSubsystemLinks();

// The program's entry: runs the server on the given arguments.
int ServerMain(int argc, char** argv);

#pragma once

// Script calls of the network with outside texts (map and level names,
// variables): the texts travel as call arguments, never inside script text.

// Runs a fixed chunk with the given texts as its arguments (`...`); an error
// takes the script host's error road (_ALERT).
void RunScriptChunk(const char* chunk, const char* first, const char* second = nullptr);
// The number a script function returns for one text argument; 0 when the
// result is not a number.
int CallScriptForInt(const char* function, const char* argument);
// Whether a global script table of that name exists.
bool ScriptTableExists(const char* name);
// Runs "Hud._showPacketLoss = true" or "... = false" when a global Hud
// table exists, skipping the run when Hud already holds that very value.
void SetHudPacketLossFlag(bool show);

#pragma once

#include <string>

class ScriptValue;

// The map and port that reach the Engine's command line, taken from the
// configuration. A value that cannot be used is refused with a warning that
// names it, and the default serves instead.

// The first map of the list (listKey names it in the warning). Only a single
// word that cannot be read as an option reaches the command line: a blank
// would add words of its own ("DM_Sacred +password secret"), a quote would
// join the rest of the line into one word.
std::string ChooseStartMap(const ScriptValue& serverMaps, const char* listKey, const char* defaultMap);

// True for a name the Engine's parser takes as exactly one value word.
bool IsSingleCommandLineWord(const char* name);

// The configured port (Cfg.ServerPort); one outside 1..65535 would wrap to
// another port.
int ChooseServerPort(int defaultPort);

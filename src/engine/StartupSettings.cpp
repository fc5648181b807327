/*
 * Validates the start map and the port that reach the Engine's command line. The map must be one
 * plain word, and the port is an integer read from the configuration within bounds.
 */
#include "engine/StartupSettings.h"

#include <cctype>

#include "core/AdminMessages.h"
#include "script/CfgSetting.h"
#include "script/ScriptValue.h"

bool IsSingleCommandLineWord(const char* name)
{
    // Null, empty and a leading '+' or '-' are refused, since the parser could take such a word as
    // an option.
    if (!name || !name[0] || name[0] == '+' || name[0] == '-')
        return false;
    for (const char* c = name; *c; ++c) {
        // The cast to unsigned char keeps bytes above 127 a valid argument for isspace and
        // iscntrl.
        unsigned char character = static_cast<unsigned char>(*c);
        if (std::isspace(character) || std::iscntrl(character) || character == '"' || character == '\'')
            return false;
    }
    return true;
}

std::string ChooseStartMap(const ScriptValue& serverMaps, const char* listKey, const char* defaultMap)
{
    // A first map that is no text, or empty, starts the default map silently,
    // as an empty list does.
    if (!serverMaps.IsTable() || serverMaps.GetN() < 1)
        return defaultMap;
    ScriptValue first = serverMaps.GetIndex(1);
    if (!first.IsString() || !first.ToString()[0])
        return defaultMap;
    const char* name = first.ToString();
    if (IsSingleCommandLineWord(name))
        return name;
    PrintAdminMessage(stderr, "WARNING: Map name refused, it is not a single word: \"%s\" in %s; starting %s\n",
                      name, listKey, defaultMap);
    return defaultMap;
}

int ChooseServerPort(int defaultPort)
{
    return ReadCfgInteger({"ServerPort", 1, 65535, static_cast<double>(defaultPort)});
}

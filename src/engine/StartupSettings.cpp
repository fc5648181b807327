#include "engine/StartupSettings.h"

#include <cctype>
#include <cmath>

#include "core/AdminMessages.h"
#include "script/ScriptValue.h"

bool IsSingleCommandLineWord(const char* name)
{
    if (!name || !name[0] || name[0] == '+' || name[0] == '-')
        return false;
    for (const char* c = name; *c; ++c) {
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

int ChooseServerPort(const ScriptValue& serverPort, int defaultPort)
{
    if (!serverPort.IsNumber())
        return defaultPort;
    // Truncated toward zero, as the configuration always was read.
    double number = std::trunc(serverPort.ToNumber());
    if (number >= 1 && number <= 65535)
        return static_cast<int>(number);
    PrintAdminMessage(stderr, "WARNING: ServerPort %.14g is outside 1..65535; using the default port %d\n",
                      serverPort.ToNumber(), defaultPort);
    return defaultPort;
}

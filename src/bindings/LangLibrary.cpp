// LANG: feeds a language file to the scripts, one call of the script
// function Languages_ParseLangLine per line, in file order.
#include "bindings/ScriptLibraries.h"

#include "bindings/ScriptFileLines.h"
#include "script/Script.h"

namespace {

// Every line goes, empty ones too, without its line end (the stream's line
// reader has already turned a carriage return and line feed into one line
// feed).
int ParseLangFile(lua_State* L)
{
    Script script(L, 0);
    ForEachScriptFileLine(script.GetString(1, nullptr), [](char* line, int length) {
        if (line[length - 1] == '\n')
            line[length - 1] = '\0';
        gScript.CallFunction("Languages_ParseLangLine", 0, "%s", line);
        return true;
    });
    return 0;
}

} // namespace

const luaL_Reg gLibLANG[] = {
    {"ParseLangFile", ParseLangFile},
    {nullptr, nullptr},
};

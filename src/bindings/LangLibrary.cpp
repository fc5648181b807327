// LANG: feeds a language file to the scripts, one call of the script
// function Languages_ParseLangLine per line, in file order.
#include "bindings/ScriptLibraries.h"

#include "core/Stream.h"
#include "fs/FileSystem.h"
#include "script/Script.h"

#include <cstring>

namespace {

// The longest line taken; a longer one ends the file.
constexpr int kLineBufferSize = 1024;

// Every line goes, empty ones too, without its line end (the stream's line
// reader has already turned a carriage return and line feed into one line
// feed).
int ParseLangFile(lua_State* L)
{
    Script script(L, 0);
    const char* file = script.GetString(1, nullptr);
    Stream* stream = file ? gFileSystem.Open(file, "rb") : nullptr;
    if (!stream)
        return 0;
    char line[kLineBufferSize + 1];
    int length = 0;
    while ((length = stream->ReadLine(line, kLineBufferSize)) > 0) {
        if (line[length - 1] == '\n')
            line[length - 1] = '\0';
        gScript.CallFunction("Languages_ParseLangLine", 0, "%s", line);
    }
    gFileSystem.Close(stream);
    return 0;
}

} // namespace

const luaL_Reg gLibLANG[] = {
    {"ParseLangFile", ParseLangFile},
    {nullptr, nullptr},
};

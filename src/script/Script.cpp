#include "script/Script.h"

#include "core/AdminMessages.h"
#include "fs/FileSystem.h"
#include "script/EngineAdditions.h"
#include "script/ScriptHeap.h"
#include "script/ScriptInterrupt.h"
#include "world/Entity.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <lualib.h>
}

Script gScript;

namespace {

// Formats printf-style into a string of any length.
std::string FormatText(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    char small[512];
    int length = vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (length < 0)
        return std::string();
    if (length < static_cast<int>(sizeof(small)))
        return std::string(small, static_cast<size_t>(length));
    std::string text(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

// Hands a message to the global _ALERT, or prints it when _ALERT is no function.
void ReportError(lua_State* L, const char* message)
{
    int top = lua_gettop(L);
    lua_getglobal(L, "_ALERT");
    if (lua_isfunction(L, -1)) {
        lua_pushstring(L, message);
        if (lua_pcall(L, 1, 0, 0) != 0)
            PrintAdminMessage(stderr, "%s\n%s\n", message, lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    } else {
        PrintAdminMessage(stderr, "%s\n", message);
    }
    lua_settop(L, top);
}

// Builds the call-stack dump of the panic road from the given level outward:
// "%s:%d:%s\n" per level (source without its first character, line, name).
// False when the first level cannot be described.
bool BuildStackDump(lua_State* L, int firstLevel, std::string* dump)
{
    lua_Debug ar;
    if (!lua_getstack(L, firstLevel, &ar) || !lua_getinfo(L, "Sln", &ar))
        return false;
    for (int level = firstLevel;; ++level) {
        if (level != firstLevel && (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "Sln", &ar)))
            break;
        const char* source = (ar.source && ar.source[0]) ? ar.source + 1 : "";
        char line[64];
        snprintf(line, sizeof(line), ":%d:", ar.currentline);
        *dump += source;
        *dump += line;
        *dump += ar.name ? ar.name : "?";
        *dump += '\n';
    }
    return true;
}

// Message handler of the unprotected calls: runs while the erring call is
// still on the stack, so the dump shows where it failed (level 0 is this
// handler itself). Lua's message leads the report, the call stack follows.
int PanicMessageHandler(lua_State* L)
{
    // An interruption is no error to report: the stop goes on.
    if (IsScriptInterruption(L, 1))
        return 1;
    const char* message = lua_tostring(L, 1);
    Script::ReportPanic(L, 1, message ? message : "(error object is not a string)");
    return 1;
}

// Stack room made for the arguments of an engine call, and again for every
// further chunk of that many.
const int ArgumentStackChunk = 16;

// Registry key of the one message handler of a state, made by Init: an
// engine call pushes it instead of making a new closure each time.
char PanicHandlerKey;

// Lua's own panic (an error outside any call of ours): the stack is already
// unwound, so only the last line of the road remains; Lua then exits.
int AtPanic(lua_State* L)
{
    return Script::OnPanic(L);
}

int GetCallStackInfo(lua_State* L)
{
    Script script(L, 0);
    int level = script.GetInt(1, 0);
    lua_Debug ar;
    if (level >= 0 && lua_getstack(L, level, &ar) && lua_getinfo(L, "Sln", &ar) && ar.currentline > 0) {
        char text[1024];
        snprintf(text, sizeof(text), "%s:%d - %s", ar.short_src, ar.currentline, ar.name ? ar.name : "?");
        lua_pushstring(L, text);
    } else {
        lua_pushstring(L, "");
    }
    return 1;
}

void OpenStandardLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

} // namespace

void Script::ReportTopError(lua_State* L)
{
    if (IsScriptInterruption(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const char* message = lua_tostring(L, -1);
    std::string text = message ? message : "(error object is not a string)";
    lua_pop(L, 1);
    ReportError(L, text.c_str());
}

Script::Script() : L(nullptr), owner(false), stackIndex(0) {}

Script::Script(lua_State* state, int index) : L(state), owner(false), stackIndex(index) {}

Script::~Script()
{
    if (owner)
        Close();
}

bool Script::Init()
{
    lua_State* state = lua_newstate(ScriptHeap::Allocate, &gScriptHeap);
    if (!state)
        return false;
    L = state;
    OpenStandardLibrary(L, luaopen_base, "");
    OpenStandardLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenStandardLibrary(L, luaopen_io, LUA_IOLIBNAME);
    OpenStandardLibrary(L, luaopen_os, LUA_OSLIBNAME);
    OpenStandardLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenStandardLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    lua_settop(L, 0);
    OpenEngineAdditions(L);
    RegisterFunction("GetCallStackInfo", ::GetCallStackInfo);
    lua_atpanic(L, AtPanic);
    InstallScriptInterrupt(L);
    lua_pushlightuserdata(L, &PanicHandlerKey);
    lua_pushcfunction(L, PanicMessageHandler);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // The owner's calls take it from an integer slot: no hashed look-up.
    lua_pushcfunction(L, PanicMessageHandler);
    panicHandlerRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // The registrars work on gScript's state (the engine has one state);
    // another instance lends its state to gScript while they run.
    lua_State* previous = gScript.L;
    gScript.L = L;
    RegisterScriptLibraries();
    if (this != &gScript)
        gScript.L = previous;
    owner = true;
    return true;
}

void Script::Close()
{
    if (owner && L) {
        lua_State* state = L;
        L = nullptr;
        RemoveScriptInterrupt(state);
        lua_close(state);
    }
}

void Script::DoString(const char* format, ...)
{
    if (!L)
        return;
    va_list args;
    va_start(args, format);
    std::string text = FormatText(format, args);
    va_end(args);
    int top = lua_gettop(L);
    if (luaL_loadbuffer(L, text.data(), text.size(), text.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
        ReportTopError(L);
    if (L)
        lua_settop(L, top);
}

bool Script::EvaluateBool(const char* text)
{
    if (!L)
        return false;
    int top = lua_gettop(L);
    bool result = false;
    if (luaL_loadbuffer(L, text, strlen(text), text) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        ReportTopError(L);
    else
        result = lua_toboolean(L, -1) != 0;
    if (L)
        lua_settop(L, top);
    return result;
}

bool Script::DoFile(const char* path, bool reportMissing)
{
    if (!L)
        return false;
    std::string text;
    if (!ReadScriptFile(path, &text)) {
        // A file that is there but unreadable (a damaged pack entry, said by
        // the pack) is not called missing.
        if (reportMissing && gFileSystem.FileExists(path))
            PrintAdminMessage(stderr, "Script::DoFile error: Cannot read: %s\n", path);
        else if (reportMissing)
            PrintAdminMessage(stderr, "Script::DoFile error: File not found: %s\n", path);
        return false;
    }
    DoBuffer(text.data(), text.size(), path);
    return true;
}

void Script::DoBuffer(const char* text, size_t size, const char* chunkName)
{
    if (!L)
        return;
    if (luaL_loadbuffer(L, text, size, chunkName) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
        ReportTopError(L);
}

void Script::DoBuffer(const char* text, const char* chunkName)
{
    DoBuffer(text, strlen(text), chunkName);
}

void Script::PushArguments(const char* format, va_list* args, int* count)
{
    // Entries are "%x" separated by ','; only the letter after '%' counts.
    // One pass over the characters: the format is read in place, never copied.
    // The caller made room for the first ArgumentStackChunk entries.
    const char* next = format ? format : "";
    for (int pushed = 0; *next; ++pushed) {
        if (pushed > 0 && pushed % ArgumentStackChunk == 0)
            lua_checkstack(L, ArgumentStackChunk);
        const char* entry = next;
        while (*next && *next != ',')
            ++next;
        char letter = next - entry >= 2 ? entry[1] : '\0';
        if (*next)
            ++next;
        switch (letter) {
        case 'd':
            lua_pushnumber(L, va_arg(*args, int));
            break;
        case 'e':
            lua_pushnumber(L, EntityIndex(va_arg(*args, const Entity*)));
            break;
        case 'f':
            lua_pushnumber(L, static_cast<float>(va_arg(*args, double)));
            break;
        case 'p':
            PushLightUserData(va_arg(*args, void*));
            break;
        case 's':
            lua_pushstring(L, va_arg(*args, const char*));
            break;
        default:
            // Unsupported letter: no argument is read; the script sees nil.
            lua_pushnil(L);
            break;
        }
        ++*count;
    }
}

void Script::PushPanicHandler()
{
    if (panicHandlerRef != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, panicHandlerRef);
        // The slot belongs to the state this object opened; a state lent to
        // it (see Init) keeps its handler under the key alone.
        if (lua_tocfunction(L, -1) == PanicMessageHandler)
            return;
        lua_pop(L, 1);
    }
    lua_pushlightuserdata(L, &PanicHandlerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, PanicMessageHandler);
    }
}

void Script::CallProtectedFromPanic(int handler, int argumentCount, int resultCount)
{
    // An error in an engine call goes down the panic road: the handler at the
    // given stack index reports it to _ALERT while the failing call is still
    // on the stack; should _ALERT return, the process ends as an unprotected
    // error does.
    int status = lua_pcall(L, argumentCount, resultCount, handler);
    if (status == 0) {
        // Without results the caller drops the handler with its stack reset.
        if (resultCount != 0)
            lua_remove(L, handler);
        return;
    }
    if (IsScriptInterruption(L, -1)) {
        // The server is stopping: the caller gets nils for its results.
        lua_settop(L, handler - 1);
        for (int i = 0; i < resultCount; ++i)
            lua_pushnil(L);
        return;
    }
    // A memory error passes the handler by; its message is the report.
    if (status == LUA_ERRMEM)
        ReportTopError(L);
    exit(EXIT_FAILURE);
}

void Script::CallFunction(const char* name, int resultCount, const char* format, ...)
{
    if (!L)
        return;
    int top = lua_gettop(L);
    lua_checkstack(L, ArgumentStackChunk + 4);
    PushPanicHandler();
    lua_getglobal(L, name);
    va_list args;
    va_start(args, format);
    int count = 0;
    PushArguments(format, &args, &count);
    va_end(args);
    CallProtectedFromPanic(top + 1, count, resultCount);
    if (resultCount == 0 && L)
        lua_settop(L, top);
}

void Script::SendGameMessage(const char* messageName, const char* format, ...)
{
    if (!L)
        return;
    int top = lua_gettop(L);
    lua_checkstack(L, ArgumentStackChunk + 4);
    PushPanicHandler();
    lua_getglobal(L, "Game_GetMsg");
    lua_pushstring(L, messageName);
    va_list args;
    va_start(args, format);
    int count = 1;
    PushArguments(format, &args, &count);
    va_end(args);
    CallProtectedFromPanic(top + 1, count, 0);
    if (L)
        lua_settop(L, top);
}

void Script::SetGlobalString(const char* name, const char* value)
{
    if (!L)
        return;
    lua_pushstring(L, value);
    lua_setglobal(L, name);
}

std::string Script::QuoteString(const char* text)
{
    // A Lua string literal that reads back as exactly the given text.
    std::string quoted = "\"";
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text ? text : ""); *c; ++c) {
        if (*c == '"' || *c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(*c);
        } else if (*c < 32 || *c == 127) {
            char escape[8];
            snprintf(escape, sizeof(escape), "\\%03d", *c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(*c);
        }
    }
    quoted += '"';
    return quoted;
}

ScriptValue Script::GetGlobals() const
{
    if (!L)
        return ScriptValue();
    return ScriptValue(L, LUA_GLOBALSINDEX);
}

// Reads only the index field: no type check is wanted (nor a link-time need
// for the class's type information).
__attribute__((no_sanitize("vptr"))) int Script::EntityIndex(const Entity* entity)
{
    return entity ? entity->index : 0;
}

int32_t Script::ToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= -2147483648.0 && value < 2147483648.0)
        return static_cast<int32_t>(value);
    // Out of range: through int64, keeping the low 32 bits.
    if (value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
}

void Script::ReportPanic(lua_State* state, int firstLevel, const char* message)
{
    std::string report;
    if (message) {
        report = message;
        report += '\n';
    }
    // A call of a missing function fails before any level exists: its
    // message alone is the report.
    if (!BuildStackDump(state, firstLevel, &report) && !message) {
        fprintf(stderr, "LUA CRITICAL ERROR: Unknown error\n");
        return;
    }
    // The report is handed over as a value: source texts in it may hold "]]".
    ReportError(state, report.c_str());
}

int Script::OnPanic(lua_State* state)
{
    ReportPanic(state, 0);
    return 0;
}

int Script::ArgError(lua_State* state, int index, const char* message)
{
    lua_Debug ar;
    if (!lua_getstack(state, 0, &ar))
        return luaL_error(state, "bad argument #%d (%s)", index, message);
    lua_getinfo(state, "n", &ar);
    if (ar.namewhat && strcmp(ar.namewhat, "method") == 0) {
        --index;
        if (index == 0)
            return luaL_error(state, "calling `%s' on bad self (%s)", ar.name ? ar.name : "?", message);
    }
    return luaL_error(state, "bad argument #%d to `%s' (%s)", index, ar.name ? ar.name : "?", message);
}

int Script::TypeError(lua_State* state, int index, const char* expected)
{
    char message[128];
    snprintf(message, sizeof(message), "%s expected, got %s", expected, luaL_typename(state, index));
    return ArgError(state, index, message);
}

const char* Script::GetString(int index, const char* defaultValue)
{
    if (lua_isnoneornil(L, index))
        return defaultValue;
    const char* text = lua_tostring(L, index);
    if (!text)
        TypeError(L, index, "string");
    return text;
}

int Script::GetInt(int index, int defaultValue)
{
    if (lua_isnoneornil(L, index))
        return defaultValue;
    if (!lua_isnumber(L, index))
        TypeError(L, index, "number");
    return ToInt32(lua_tonumber(L, index));
}

float Script::GetFloat(int index, float defaultValue)
{
    if (lua_isnoneornil(L, index))
        return defaultValue;
    if (!lua_isnumber(L, index))
        TypeError(L, index, "number");
    return static_cast<float>(lua_tonumber(L, index));
}

bool Script::GetBool(int index, bool defaultValue)
{
    if (lua_isnoneornil(L, index))
        return defaultValue;
    return lua_toboolean(L, index) != 0;
}

void* Script::GetPointer(int index, void* defaultValue)
{
    if (lua_isnoneornil(L, index))
        return defaultValue;
    return lua_touserdata(L, index);
}

int Script::GetType(int index)
{
    return lua_type(L, index);
}

bool Script::IsNil(int index)
{
    return lua_isnoneornil(L, index);
}

void Script::PushString(const char* text)
{
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
}

void Script::PushInt(int value)
{
    lua_pushnumber(L, value);
}

void Script::PushFloat(float value)
{
    lua_pushnumber(L, value);
}

void Script::PushBool(bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
}

void Script::PushNil()
{
    lua_pushnil(L);
}

void Script::PushLightUserData(void* pointer)
{
    lua_pushlightuserdata(L, pointer);
}

int Script::NewTable()
{
    lua_newtable(L);
    return lua_gettop(L);
}

void Script::SetTable(int tableIndex)
{
    // A store made by the engine is no script store: a constant table takes
    // it into its storage without the write guard.
    if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX)
        tableIndex = lua_gettop(L) + tableIndex + 1;
    lua_pushvalue(L, tableIndex);
    ResolveConstantTable(L, -1);
    lua_insert(L, -3);
    lua_settable(L, -3);
    lua_pop(L, 1);
}

int Script::GetN(int tableIndex)
{
    if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX)
        tableIndex = lua_gettop(L) + tableIndex + 1;
    lua_pushvalue(L, tableIndex);
    ResolveConstantTable(L, -1);
    int n = static_cast<int>(lua_objlen(L, -1));
    lua_pop(L, 1);
    return n;
}

int Script::GetTop()
{
    return lua_gettop(L);
}

void Script::SetTop(int top)
{
    lua_settop(L, top);
}

int Script::GetGCCount()
{
    return L ? lua_gc(L, LUA_GCCOUNT, 0) : 0;
}

Script Script::RawGetField(const char* name)
{
    lua_pushvalue(L, stackIndex);
    ResolveConstantTable(L, -1);
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    return Script(L, lua_gettop(L));
}

Script Script::RawGetIndex(int i)
{
    lua_pushvalue(L, stackIndex);
    ResolveConstantTable(L, -1);
    lua_rawgeti(L, -1, i);
    lua_remove(L, -2);
    return Script(L, lua_gettop(L));
}

void Script::RegisterFunction(const char* name, lua_CFunction function)
{
    if (!L)
        return;
    lua_pushcfunction(L, function);
    lua_setglobal(L, name);
}

void Script::RegisterLibrary(const char* name, const luaL_Reg* entries, bool constant)
{
    if (!L)
        return;
    lua_checkstack(L, 4);
    lua_getglobal(L, name);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setglobal(L, name);
    }
    // Entries go to the storage of a table that is already constant.
    lua_pushvalue(L, -1);
    ResolveConstantTable(L, -1);
    for (const luaL_Reg* entry = entries; entry && entry->name; ++entry) {
        lua_pushstring(L, entry->name);
        lua_pushcfunction(L, entry->func);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    if (constant)
        lua_setconstant(L);
}

#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <lua.h>
#include <lauxlib.h>
}

#include "script/ScriptValue.h"

class Entity;

// Wrapper of the Lua state and of the stack of one script call. The owning
// instance (gScript) opens and closes the state; native functions build
// non-owning wrappers over the state that called them.
class Script {
public:
    Script();
    Script(lua_State* state, int stackIndex);
    ~Script();

    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Owning life cycle.
    bool Init();
    void Close();
    bool IsOpen() const { return L != nullptr; }

    // Running script text. Errors go to the global _ALERT with Lua's message.
    void DoString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool DoFile(const char* path, bool reportMissing);
    void DoBuffer(const char* text, size_t size, const char* chunkName);
    void DoBuffer(const char* text, const char* chunkName);
    // Runs the text (as DoString, without formatting) and gives its first
    // result's truth; false when the text did not return (an error).
    bool EvaluateBool(const char* text);

    // Calls of global script functions; argument format "%d,%s,...".
    // Errors go down the panic road.
    void CallFunction(const char* name, int resultCount, const char* format, ...);
    void SendGameMessage(const char* messageName, const char* format, ...);

    // Passing outside values to scripts as values, never as script text.
    void SetGlobalString(const char* name, const char* value);
    static std::string QuoteString(const char* text);

    // Reading configuration.
    ScriptValue GetGlobals() const;

    // Argument readers of native functions (1-based positions).
    const char* GetString(int index, const char* defaultValue);
    int GetInt(int index, int defaultValue);
    float GetFloat(int index, float defaultValue);
    bool GetBool(int index, bool defaultValue);
    void* GetPointer(int index, void* defaultValue);
    int GetType(int index);
    bool IsNil(int index);

    // Result pushers and stack operations.
    void PushString(const char* text);
    void PushInt(int value);
    void PushFloat(float value);
    void PushBool(bool value);
    void PushNil();
    void PushLightUserData(void* pointer);
    int NewTable();
    void SetTable(int tableIndex);
    int GetN(int tableIndex);
    int GetTop();
    void SetTop(int top);
    int GetGCCount();
    Script RawGetField(const char* name);
    Script RawGetIndex(int i);

    // Registration.
    void RegisterFunction(const char* name, lua_CFunction function);
    void RegisterLibrary(const char* name, const luaL_Reg* entries, bool constant);

    lua_State* GetState() const { return L; }
    int GetStackIndex() const { return stackIndex; }

    // Script numbers to 32-bit integers: truncation toward zero; values out of
    // the int32 range wrap through int64 as the 32-bit engine did.
    static int32_t ToInt32(double value);

    // The script handle of an entity: its index, 0 for none.
    static int EntityIndex(const Entity* entity);

    // The panic road: dumps the call stack of the erring state into _ALERT
    // ("%s:%d:%s\n" per level from firstLevel outward), after the error
    // message and a line break when there is one.
    static int OnPanic(lua_State* state);
    // Hands the error message on top of the stack (after a failed load or
    // protected run) to _ALERT, popping it.
    static void ReportTopError(lua_State* state);
    static void ReportPanic(lua_State* state, int firstLevel, const char* message = nullptr);

    // Raises the argument error of native functions:
    // "bad argument #%d to `%s' (%s)".
    static int ArgError(lua_State* state, int index, const char* message);
    static int TypeError(lua_State* state, int index, const char* expected);

private:
    void PushArguments(const char* format, va_list* args, int* count);
    void PushPanicHandler();
    void CallProtectedFromPanic(int handler, int argumentCount, int resultCount);

    lua_State* L;
    bool owner;
    int32_t stackIndex;
    // Registry slot of the panic message handler of an owned state (from
    // Init); wrappers, and states lent to it, find the handler by its key.
    int panicHandlerRef = LUA_NOREF;
};

// Reads a whole script file through the file system into text; false when
// the file cannot be opened.
bool ReadScriptFile(const char* path, std::string* text);

// Registers the engine's global functions and script libraries (bindings).
void RegisterScriptLibraries();

extern Script gScript;

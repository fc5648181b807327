#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

// A copy of one script value, read within one engine call. It holds no
// reference the collector sees: a table or function value stays usable only
// while the object is still reachable inside the state; once it is gone the
// value reads as nil.
class ScriptValue {
public:
    ScriptValue();
    // Copies the value at a stack index (pseudo-indices allowed).
    ScriptValue(lua_State* state, int stackIndex);
    ScriptValue(const ScriptValue& other);
    ScriptValue& operator=(const ScriptValue& other);
    ~ScriptValue();

    // Raw reads of a table value (no metamethods); nil for anything else.
    ScriptValue GetField(const char* name) const;
    ScriptValue GetIndex(int i) const;
    int GetN() const;
    // Iteration: given the previous key (nil to start) fills the next key and
    // value; false at the end.
    bool Next(ScriptValue& key, ScriptValue& value) const;

    int ToInt() const;
    float ToFloat() const;
    // The number as the script holds it; 0 for anything else.
    double ToNumber() const;
    const char* ToString() const;
    bool ToBool() const;

    int GetType() const { return type; }
    bool IsNil() const { return type <= 0; }
    bool IsNumber() const { return type == 3; }
    bool IsString() const { return type == 4; }
    bool IsBool() const { return type == 1; }
    bool IsFunction() const { return type == 6; }
    bool IsLightUserData() const { return type == 2; }
    bool IsTable() const { return type == 5; }

    // Pushes the value onto its state (nil when the object is gone); false
    // when there is no state.
    bool Push() const;

private:
    void CopyFrom(const ScriptValue& other);
    // Pushes a table value resolved to its storage, for raw reads; false
    // (stack unchanged) for anything else or a table that is gone.
    bool PushTable() const;

    lua_State* L;
    int32_t type;
    union {
        double number;
        int boolean;
        const void* pointer;
    } value;
    char* buffer;
    size_t length;
};

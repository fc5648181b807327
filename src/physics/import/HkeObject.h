#pragma once

#include <string>

#include "physics/import/HkeToken.h"

// What every element of an imported scene shares: its name (a default
// "<type>_<n>" until the file's name is read), the buffer that string tokens
// are read into, and the keyword its reader dispatches on. A parent owns its
// children.
class HkeObject {
public:
    HkeObject() = default;
    HkeObject(const HkeObject&) = delete;
    HkeObject& operator=(const HkeObject&) = delete;
    virtual ~HkeObject() = default;

    virtual const char* GetTypeName() const = 0;
    bool IsType(const char* typeName) const;

    const char* GetName() const { return name.c_str(); }
    void SetName(const std::string& n) { name = n; }

protected:
    // "<type>_<counter>" of the type name and the class's counter.
    void MakeDefaultName(int counter);

    std::string name;
    std::string nameBuffer;
    HkeToken current;
};

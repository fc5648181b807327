#pragma once

#include "math/Quaternion.h"
#include "math/Vector3.h"

class Script;

// Reads the numbers of one script call that end up in an entity's or a
// body's placement, turn, motion, push or size. A NaN or an infinity there
// (0/0 or 1/0 in a script, or a number past the float range) would spread
// through the entity's box, its body and the records the clients get, so
// such a call is refused: the entry reads all its arguments as usual, then
// changes nothing when AllFinite() is false. The administrator is told once
// per entry and argument, naming both; a script error instead would end the
// server over a slip in a script's maths.
class FiniteArgs {
public:
    explicit FiniteArgs(Script& script) : script(script) {}

    // As Script::GetFloat and ReadVectorArgs / ReadQuaternionArgs: nil or a
    // missing argument takes the default (0 for the components).
    float Float(int position, float defaultValue);
    Vector3 Vector(int first);
    Quaternion Rotation(int first, float defaultW = 0.0f);
    // A number the entry took out of argument `position` some other way (a
    // field of a table argument).
    float Checked(float value, int position);

    bool AllFinite() const { return finite; }

private:
    Script& script;
    bool finite = true;
};

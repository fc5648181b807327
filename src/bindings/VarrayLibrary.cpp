#include "bindings/ScriptLibraries.h"

#include "bindings/ScriptHandles.h"

#include "core/Array.h"
#include "math/Vector3.h"
#include "script/Script.h"

#include <cmath>

namespace {

// Point arrays reach the scripts as handles of the handle table; the script
// owns each one until it calls VARRAY.Delete. A forged, foreign or deleted
// handle reads as null.
using PointArray = Array<Vector3>;

PointArray* PointArrayArg(Script& script, int position)
{
    return static_cast<PointArray*>(ScriptHandles::Resolve(script.GetPointer(position, nullptr),
                                                           ScriptHandles::KindPointArray));
}

int Create(lua_State* L)
{
    Script script(L, 0);
    PointArray* points = new PointArray();
    void* handle = ScriptHandles::Add(points, ScriptHandles::KindPointArray,
                                      [](void* object) { delete static_cast<PointArray*>(object); });
    if (!handle)
        delete points;
    script.PushLightUserData(handle);
    return 1;
}

int Delete(lua_State* L)
{
    Script script(L, 0);
    void* handle = script.GetPointer(1, nullptr);
    delete static_cast<PointArray*>(ScriptHandles::Remove(handle, ScriptHandles::KindPointArray));
    return 0;
}

int AddPoint(lua_State* L)
{
    Script script(L, 0);
    PointArray* points = PointArrayArg(script, 1);
    float x = script.GetFloat(2, 0.0f);
    float y = script.GetFloat(3, 0.0f);
    float z = script.GetFloat(4, 0.0f);
    if (points)
        points->Push(Vector3(x, y, z));
    return 0;
}

// The Bezier curve over the array's points at t; the binomial coefficient is
// built up in the same loop that weights the point, so it never overflows.
Vector3 BezierPoint(const PointArray& points, float t)
{
    int n = points.Count() - 1;
    if (t >= 1.0f)
        return points[n];
    Vector3 sum(0.0f, 0.0f, 0.0f);
    double a = 1.0;
    double b = pow(1.0 - t, n);
    for (int k = 0; k <= n; ++k) {
        double weight = a * b;
        int divisorK = k;
        int divisorRest = n - k;
        for (int i = n; i >= 1; --i) {
            weight *= i;
            if (divisorK > 1)
                weight /= divisorK--;
            if (divisorRest > 1)
                weight /= divisorRest--;
        }
        a *= t;
        b /= 1.0 - t;
        sum.x = static_cast<float>(sum.x + weight * points[k].x);
        sum.y = static_cast<float>(sum.y + weight * points[k].y);
        sum.z = static_cast<float>(sum.z + weight * points[k].z);
    }
    return sum;
}

int GetBezierPoint(lua_State* L)
{
    Script script(L, 0);
    PointArray* points = PointArrayArg(script, 1);
    float t = script.GetFloat(2, 0.0f);
    Vector3 point(0.0f, 0.0f, 0.0f);
    if (points && points->Count() > 0)
        point = BezierPoint(*points, t);
    script.PushFloat(point.x);
    script.PushFloat(point.y);
    script.PushFloat(point.z);
    return 3;
}

} // namespace

const luaL_Reg gLibVARRAY[] = {
    {"Create", Create},
    {"Delete", Delete},
    {"AddPoint", AddPoint},
    {"GetBezierPoint", GetBezierPoint},
    {nullptr, nullptr},
};

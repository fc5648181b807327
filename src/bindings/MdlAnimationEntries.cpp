// MDL entries over a Model's animations and looks. A missing entity or one
// that is no Model answers with the defaults; a text argument the scripts
// must give counts as empty when missing and then names nothing.
#include "bindings/MdlEntries.h"

#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptMath.h"
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "script/Script.h"
#include "world/Entity.h"

namespace {

// The bone the fixed movement curve of SetAnimMovementCurve reads, as the
// model files name it, and its flags (z translation).
const char* const kMovementBone = "ROOOT";
constexpr uint32_t kFixedMovementFlags = 4;

// Script colours are 0..255 components.
Vector3 ColourArgs(Script& script, int first)
{
    return ReadVectorArgs(script, first) * (1.0f / 255.0f);
}

// A required text: empty when missing. Texts stay raw until every argument
// is read: an argument error leaves the entry without unwinding it, so an
// owning object made before it would never be freed.
const char* NameArg(Script& script, int position)
{
    return script.GetString(position, "");
}

bool Named(const char* name)
{
    return *name != '\0';
}

} // namespace

Model* MdlModelArg(Script& script, int position)
{
    Entity* e = EntityArg(script, position);
    return e ? e->AsModel() : nullptr;
}

// Animations -------------------------------------------------------------------

int MdlSetAnim(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const bool loop = script.GetBool(3, true);
    const float timeScale = script.GetFloat(4, 1.0f);
    const float blendTime = script.GetFloat(5, 0.2f);
    const bool wait = script.GetBool(8, false);
    const char* name = script.GetString(2, "???");
    const int curveFlags = script.GetInt(6, 0);
    const char* bone = script.GetString(7, kMovementBone);
    if (!model) {
        script.PushInt(-1);
        return 1;
    }
    int index = model->mesh ? model->mesh->FindAnim(String(name)) : -1;
    if (index < 0)
        index = model->LoadAnim(name, loop ? 1 : 0, -1);
    if (curveFlags > 0)
        model->SetAnimMovementCurve(index, String(bone), static_cast<uint32_t>(curveFlags));
    script.PushInt(model->SetAnim(index, loop ? 1 : 0, timeScale, blendTime, wait ? 1 : 0));
    return 1;
}

int MdlLoadAnim(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const char* name = script.GetString(2, "???");
    const bool loop = script.GetBool(3, false);
    script.PushInt(model ? model->LoadAnim(name, loop ? 1 : 0, -1) : -1);
    return 1;
}

// Never loads: only an animation the mesh already holds is found.
int MdlGetAnim(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const char* name = NameArg(script, 2);
    script.PushInt(model && model->mesh && Named(name) ? model->mesh->FindAnim(String(name)) : -1);
    return 1;
}

int MdlGetAnimLength(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int index = script.GetInt(2, -1);
    script.PushFloat(model ? model->GetAnimLength(index) : 0.0f);
    return 1;
}

int MdlGetAnimTime(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int index = script.GetInt(2, -1);
    script.PushFloat(model && index >= 0 ? model->GetAnimTime(index) : 0.0f);
    return 1;
}

int MdlSetAnimTime(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int index = script.GetInt(2, -1);
    const float time = script.GetFloat(3, 0.0f);
    if (model && index >= 0)
        model->SetAnimTime(index, time);
    return 0;
}

// The default of 0 stops the animation's clock.
int MdlSetAnimTimeScale(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int index = script.GetInt(2, -1);
    const float timeScale = script.GetFloat(3, 0.0f);
    if (model)
        model->SetAnimTimeScale(index, timeScale);
    return 0;
}

int MdlGetAnimTimeScale(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int index = script.GetInt(2, -1);
    script.PushFloat(model ? model->GetAnimTimeScale(index) : 1.0f);
    return 1;
}

int MdlSetAnimMovementCurve(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int index = script.GetInt(2, -1);
    if (model)
        model->SetAnimMovementCurve(index, String(kMovementBone), kFixedMovementFlags);
    return 0;
}

int MdlGetAnimMovement(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int index = script.GetInt(2, -1);
    const float step = script.GetFloat(3, 0.0f);
    return PushVector(script, model ? model->GetAnimMovement(index, step) : Vector3(0.0f, 0.0f, 0.0f));
}

// The next joint query computes the pose again, even within this frame.
int MdlResetFrame(lua_State* L)
{
    Script script(L, 0);
    if (Model* model = MdlModelArg(script, 1))
        model->skeletonFrame = -1;
    return 0;
}

// Looks ---------------------------------------------------------------------------

int MdlSetMaterialSpecular(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const char* name = NameArg(script, 2);
    const Vector3 colour = ColourArgs(script, 3);
    const float power = script.GetFloat(6, 0.0f);
    if (model && Named(name))
        model->SetMaterialSpecular(String(name), colour, power);
    return 0;
}

int MdlSetBlendAlpha(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const float alpha = script.GetFloat(2, 0.0f);
    if (model && model->mesh)
        model->SetBlendAlpha(alpha);
    return 0;
}

int MdlSetMaterialRefractFresnel(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const char* name = NameArg(script, 2);
    const float first = script.GetFloat(3, 0.0f);
    const float second = script.GetFloat(4, 0.0f);
    const Vector3 firstColour = ColourArgs(script, 5);
    const Vector3 secondColour = ColourArgs(script, 8);
    if (model && Named(name))
        model->SetMaterialRefractFresnel(String(name), first, second, firstColour, secondColour);
    return 0;
}

// "-all-" and "-invert-" name every sub-mesh.
int MdlSetMeshVisibility(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const char* name = NameArg(script, 2);
    const bool visible = script.GetBool(3, false);
    if (model && Named(name))
        model->SetMeshVisibility(String(name), visible ? 1 : 0);
    return 0;
}

// "*" names every sub-mesh; without argument 6 the colour is white.
int MdlSetMeshLighting(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const char* name = NameArg(script, 2);
    const bool lit = script.GetBool(3, true);
    const Vector3 colour = script.IsNil(6) ? Vector3(1.0f, 1.0f, 1.0f) : ColourArgs(script, 4);
    if (model && Named(name))
        model->SetMeshLighting(String(name), lit ? 1 : 0, colour);
    return 0;
}

int MdlSetTexture(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const char* subMesh = NameArg(script, 2);
    const char* texture = NameArg(script, 3);
    if (model && Named(subMesh))
        model->SetTexture(String(subMesh), String(texture));
    return 0;
}

// The priority belongs to the render device's textures; none on the server.
int MdlSetTexturesPriority(lua_State* L)
{
    Script script(L, 0);
    MdlModelArg(script, 1);
    script.GetInt(2, 0);
    return 0;
}

// The flag is the shared mesh's: every Model of that mesh follows it.
int MdlEnableNormalMaps(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const uint8_t on = script.GetBool(2, false) ? 1 : 0;
    AnimatedMesh* mesh = model ? model->mesh : nullptr;
    if (!mesh || mesh->normalMaps == on)
        return 0;
    mesh->normalMaps = on;
    mesh->ReleaseBuffers();
    mesh->CreateBuffers();
    return 0;
}

int MdlSetMaterial(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const char* name = NameArg(script, 2);
    if (model && Named(name))
        model->SetMaterial(String(name));
    return 0;
}

namespace {

// Arguments 2 to 9 of both water-impact entries; slots outside 0..3 are
// refused by the Model.
template <void (Model::*Store)(int, const Vector3&, float, float, float, float)>
int WaterImpactEntry(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const Vector3 position = ReadVectorArgs(script, 2);
    const float p1 = script.GetFloat(5, 1.0f);
    const float p2 = script.GetFloat(6, 1.0f);
    const float p3 = script.GetFloat(7, 20.0f);
    const float p4 = script.GetFloat(8, 6.0f);
    const int slot = script.GetInt(9, 0);
    if (model)
        (model->*Store)(slot, position, p1, p2, p3, p4);
    return 0;
}

} // namespace

int MdlSetWaterImpact(lua_State* L)
{
    return WaterImpactEntry<&Model::SetWaterImpact>(L);
}

int MdlUpdateWaterImpact(lua_State* L)
{
    return WaterImpactEntry<&Model::UpdateWaterImpact>(L);
}

int MdlResetMaterialSpecular(lua_State* L)
{
    Script script(L, 0);
    if (Model* model = MdlModelArg(script, 1))
        model->ResetMaterialSpecular();
    return 0;
}

int MdlDrawJointNames(lua_State* L)
{
    Script script(L, 0);
    if (Model* model = MdlModelArg(script, 1))
        model->DrawJointNames();
    return 0;
}

// Only whether the size is non-zero reaches the Model.
int MdlCreateShadowMap(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int size = script.GetInt(2, 128);
    if (model)
        model->CreateShadowMap(size != 0 ? 1 : 0);
    return 0;
}

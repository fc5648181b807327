// MESH: texture-map names, detail scales, mesh group, lighting and specular
// lights of the level's static meshes. Textures are a renderer's; without
// one (the server) only the names and values are kept on the meshes.
//
// Every entry but SetLighting takes a WorldMesh only; another entity, or
// none, gives the entry's defaults. A missing name is taken as an empty one.
#include "bindings/ScriptLibraries.h"

#include "core/String.h"
#include "math/Vector3.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldMesh.h"

namespace {

// Map slots of Mesh::SetMapName.
constexpr int kNormalMapSlot = 2;
constexpr int kCubeMapSlot = 4;
constexpr int kDetailMapSlot = 8;

constexpr float kDefaultDetailScaleU = 8.2f;
constexpr float kDefaultDetailScaleV = 7.1f;

WorldMesh* MeshArg(Script& script, int position)
{
    Entity* e = EntityArg(script, position);
    return e ? e->AsWorldMesh() : nullptr;
}

// Read before any later argument: an argument error skips destructors.
const char* NameArg(Script& script, int position)
{
    return script.GetString(position, "");
}

// A name equal to the current one, case ignored, leaves the map alone (and
// its bit in the map flags).
void RenameMap(WorldMesh* mesh, int slot, const String& current, const char* text)
{
    const String name(text);
    if (!current.EqualsNoCase(name)) {
        mesh->SetMapName(slot, name);
        mesh->ReloadTextures();
    }
}

// lit clears the entity's unlit flag; no second argument marks it unlit.
int SetLighting(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    const bool lit = script.GetBool(2, false);
    if (e)
        e->flags = lit ? (e->flags & ~MESH_FLAG_UNLIT) : (e->flags | MESH_FLAG_UNLIT);
    return 0;
}

int SetDefaultDetailMaps(lua_State* L)
{
    Script script(L, 0);
    const char* name = NameArg(script, 1);
    const float first = script.GetFloat(2, kDefaultDetailScaleU);
    const float second = script.GetFloat(3, kDefaultDetailScaleV);
    if (World* world = EngineWorld())
        world->SetDefaultDetailMaps(String(name), first, second);
    return 0;
}

int SetDetailMap(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = MeshArg(script, 1);
    const char* name = NameArg(script, 2);
    const float first = script.GetFloat(3, kDefaultDetailScaleU);
    const float second = script.GetFloat(4, kDefaultDetailScaleV);
    if (!mesh)
        return 0;
    RenameMap(mesh, kDetailMapSlot, mesh->detailMap.name, name);
    mesh->detailMap.scaleU = first;
    mesh->detailMap.scaleV = second;
    return 0;
}

int GetDetailMap(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = MeshArg(script, 1);
    script.PushString(mesh ? mesh->detailMap.name.Text() : "");
    script.PushFloat(mesh ? mesh->detailMap.scaleU : 0.0f);
    script.PushFloat(mesh ? mesh->detailMap.scaleV : 0.0f);
    return 3;
}

int SetDefaultCubeMaps(lua_State* L)
{
    Script script(L, 0);
    const char* name = NameArg(script, 1);
    if (World* world = EngineWorld())
        world->SetDefaultCubeMaps(String(name));
    return 0;
}

int SetCubeMap(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = MeshArg(script, 1);
    const char* name = NameArg(script, 2);
    if (mesh)
        RenameMap(mesh, kCubeMapSlot, mesh->cubeMapName, name);
    return 0;
}

int GetCubeMap(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = MeshArg(script, 1);
    script.PushString(mesh ? mesh->cubeMapName.Text() : "");
    return 1;
}

int SetDefaultNormalMaps(lua_State* L)
{
    Script script(L, 0);
    const char* name = NameArg(script, 1);
    if (World* world = EngineWorld())
        world->SetDefaultNormalMaps(String(name));
    return 0;
}

int SetNormalMap(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = MeshArg(script, 1);
    const char* name = NameArg(script, 2);
    if (mesh)
        RenameMap(mesh, kNormalMapSlot, mesh->normalMapName, name);
    return 0;
}

int GetNormalMap(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = MeshArg(script, 1);
    script.PushString(mesh ? mesh->normalMapName.Text() : "");
    return 1;
}

// A vertex of the mesh, scaled, in the mesh's own coordinates.
int GetRandomPoint(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = MeshArg(script, 1);
    Vector3 point(0.0f, 0.0f, 0.0f);
    if (mesh)
        mesh->GetRandomPoint(point);
    script.PushFloat(point.x);
    script.PushFloat(point.y);
    script.PushFloat(point.z);
    return 3;
}

int SetMeshGroup(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = MeshArg(script, 1);
    const int group = script.GetInt(2, 0);
    if (mesh)
        mesh->meshGroup = static_cast<uint8_t>(group & 0xFF);
    return 0;
}

// The material and the specular power only reach a renderer: without one
// the mesh changes nothing.
int SetDefaultMaterial(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = MeshArg(script, 1);
    const char* name = NameArg(script, 2);
    if (mesh)
        mesh->SetDefaultMaterial(String(name));
    return 0;
}

int SetSpecular(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = MeshArg(script, 1);
    const float power = script.GetFloat(2, 8.0f);
    if (mesh)
        mesh->SetSpecular(power);
    return 0;
}

int AddSpecularLight(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = MeshArg(script, 1);
    Entity* light = EntityArg(script, 2);
    if (mesh)
        mesh->AddSpecularLight(light);
    return 0;
}

int ResetSpecularLights(lua_State* L)
{
    Script script(L, 0);
    if (WorldMesh* mesh = MeshArg(script, 1))
        mesh->specularLights[0] = mesh->specularLights[1] = nullptr;
    return 0;
}

} // namespace

const luaL_Reg gLibMESH[] = {
    {"SetLighting", SetLighting},
    {"SetDefaultDetailMaps", SetDefaultDetailMaps},
    {"SetDetailMap", SetDetailMap},
    {"GetDetailMap", GetDetailMap},
    {"SetDefaultCubeMaps", SetDefaultCubeMaps},
    {"SetCubeMap", SetCubeMap},
    {"GetCubeMap", GetCubeMap},
    {"SetDefaultNormalMaps", SetDefaultNormalMaps},
    {"SetNormalMap", SetNormalMap},
    {"GetNormalMap", GetNormalMap},
    {"GetRandomPoint", GetRandomPoint},
    {"SetMeshGroup", SetMeshGroup},
    {"SetDefaultMaterial", SetDefaultMaterial},
    {"SetSpecular", SetSpecular},
    {"AddSpecularLight", AddSpecularLight},
    {"ResetSpecularLights", ResetSpecularLights},
    {nullptr, nullptr},
};

#pragma once

class Environment;
class FogVolume;
class Light;
class Script;

// Entity arguments of the lighting libraries (LIGHT, ENVIRONMENT, FOGVOL and
// ENTITY.AddLight): the entity when it is of the library's type, else null,
// so that no setter ever writes its fields into an entity of another kind.
Light* LightArg(Script& script, int position);
Environment* EnvironmentArg(Script& script, int position);
FogVolume* FogVolumeArg(Script& script, int position);

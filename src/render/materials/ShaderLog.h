#pragma once

#include "core/LogFile.h"

// The log of the shader-script parser, the effect loading and the material
// list; MaterialSystem::Init opens it as "shader.log".
extern LogFile gShaderLog;

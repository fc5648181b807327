/*
 * Defines the shared shader log that the parser and the effect loading write to.
 */
#include "render/materials/ShaderLog.h"

LogFile gShaderLog;

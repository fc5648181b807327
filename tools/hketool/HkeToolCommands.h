#pragma once

// The commands of hketool; each prints its lines on standard output and
// returns the process exit code.

// Imports the scene with the level loader's world settings and lists the
// result: RESULT, REPORT, BODY and PRIM, ACTION, CONSTRAINT and COUNTS lines.
int InspectScene(const char* path);

// Loads the scene as a level's physics and lists its LEVELBODY lines and
// LEVELBODIES.
int LoadSceneLevel(const char* path, float scale);

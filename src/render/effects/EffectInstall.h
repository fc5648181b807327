#pragma once

// Installs the effects library's makers: the World factory's effect entities
// and the Renderer's particle, decal and trail systems. Call before the
// Renderer is constructed.
void InstallEffects();

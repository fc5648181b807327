#pragma once

#include "world/Ray.h"

struct Camera;

// The picking ray through screen point (x, y) of a camera: from the viewer
// along the view-space direction (nx, ny, 1) carried into the world, not
// normalised. A zero-sized viewport gives a direction that meets nothing.
Ray CameraRay(const Camera& camera, int x, int y);

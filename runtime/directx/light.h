// Lights of the 3D scene, of the five kinds: ambient, point, spot, directional and parallel
// point. Directional and spot lights shine along their frame's z axis; point and spot lights
// sit at their frame's origin.
#pragma once
#include "scene_colour.h"

namespace quarn {

enum LightType {
  kLightAmbient = 0,
  kLightPoint = 1,
  kLightSpot = 2,
  kLightDirectional = 3,
  kLightParallelPoint = 4
};

struct Light {
  int type = kLightAmbient;
  Colour colour = {1, 1, 1, 1};
  // A spot light is full inside the umbra's half-angle and fades to nothing at the
  // penumbra's, in radians.
  float umbra = 0.4f, penumbra = 0.5f;
};

}  // namespace quarn

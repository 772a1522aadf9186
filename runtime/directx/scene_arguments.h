// The 3D-object and window-with-a-3D-engine arguments of the 3D commands.
#pragma once
#include "quarn.h"
#include "quarn_wnd.h"
#include "scene_engine.h"

namespace quarn {

// Argument `index` as a live 3D object: ErrorCode 67 for 0 and for any number that names none.
bool ObjectArgument(Quarn& q, ParsedLine& line, int index, Object3D*& object);

// Argument `index` as a number of any numeric type, as a FLOAT.
bool FloatArgument(Quarn& q, ParsedLine& line, int index, float& value);
bool FloatArguments(Quarn& q, ParsedLine& line, int first, int count, float* values);

}  // namespace quarn

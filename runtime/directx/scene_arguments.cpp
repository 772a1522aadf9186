// The 3D-object and number arguments of the 3D commands.
#include "scene_arguments.h"

#include "arguments.h"
#include "directx_module.h"

namespace quarn {

// Turns command arguments into live 3D objects and floats, each helper returning false once an
// argument fails. An object arrives as a plain number that the DirectX module looks up, so it is
// not used as a pointer here.
bool ObjectArgument(Quarn& q, ParsedLine& line, int index, Object3D*& object) {
  std::int32_t value = 0;
  if (!NumberArguments(q, line, index, 1, &value)) return false;
  object = q.ModuleOf<DirectXModule>().LiveObject(static_cast<std::uint32_t>(value));
  if (!object) return q.Fail(ERR_OBJECT_ZERO), false;
  return true;
}

bool FloatArgument(Quarn& q, ParsedLine& line, int index, float& value) {
  Value number;
  if (!NumberArgument(q, line, index, number)) return false;
  value = static_cast<float>(number.Double);
  return true;
}

// A count of zero or below reads nothing and succeeds.
bool FloatArguments(Quarn& q, ParsedLine& line, int first, int count, float* values) {
  for (int i = 0; i < count; ++i)
    if (!FloatArgument(q, line, first + i, values[i])) return false;
  return true;
}

}  // namespace quarn

// The commands of the 3D scene: opening a 3D screen (228), making scenes, cameras, meshes and
// lights (229 to 232), rendering (233), quality and mode (234, 239), deleting objects (235)
// and the clock (236).
#include <memory>

#include "arguments.h"
#include "directx_module.h"
#include "quarn/directx_commands.h"
#include "scene_arguments.h"
#include "screen_arguments.h"
#include "window_commands.h"

namespace quarn {
namespace {

// Carries out the 3D scene commands: each reads its arguments, returns false if one fails, and
// leaves the work to a SceneEngine. The calling program holds an object as a 32-bit number made
// from its address, which ObjectArgument turns back into the object. Commands given an object
// reach the engine through that object, while those given a window ask for the window's engine.
// OpenScene3D attaches that engine, so it has to succeed before MakeScene can.
std::uint32_t Handle(const Object3D& object) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&object));
}

bool ReturnObject(Quarn& q, ParsedLine& line, const Object3D& object) {
  return ReturnInt(q, line, static_cast<std::int32_t>(Handle(object)));
}

// The window argument of 234, 236 and 239 and its engine, nullptr without one.
bool EngineOrNone(Quarn& q, ParsedLine& line, SceneEngine*& engine) {
  CQuarnWnd* window = nullptr;
  if (!WindowArgument(q, line, 0, window)) return false;
  engine = DirectXModule::SceneOf(*window);
  return true;
}

// A window setting of the engine (quality or mode), kept when there is an engine.
template <class Set>
bool SetEngineValue(Quarn& q, ParsedLine& line, Set set) {
  SceneEngine* engine = nullptr;
  std::int32_t value = 0;
  if (!EngineOrNone(q, line, engine) || !NumberArguments(q, line, 1, 1, &value)) return false;
  // Without an engine the value is dropped and the command still succeeds, whereas MakeScene fails
  // with an error.
  if (engine) set(*engine, value);
  return true;
}

}  // namespace

bool OpenScene3D(Quarn& q, ParsedLine& line) {
  ScreenRequest request;
  if (!ScreenRequestArguments(q, line, request)) return false;
  auto& module = q.ModuleOf<DirectXModule>();
  // Filled inside the callback but owned here, so an engine whose Create fails is destroyed on
  // return and is not attached to the window.
  std::unique_ptr<SceneEngine> engine;
  int result = module.OpenScreen(*request.window, [&](Screen& screen) {
    screen.WantDevice();
    // Whatever code the screen's own creation gives, the caller sees kNotDoneYet, and no engine is
    // made.
    if (request.Create(screen) != 0) return kNotDoneYet;
    engine = std::make_unique<SceneEngine>(screen, request.window->GetSafeHwnd());
    return engine->Create();
  });
  if (result == 0) module.AttachScene(*request.window, std::move(engine));
  return ReturnInt(q, line, result);
}

bool MakeScene(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  if (!WindowArgument(q, line, 0, window)) return false;
  SceneEngine* engine = DirectXModule::SceneOf(*window);
  if (!engine) return q.Fail(ERR_NO_DIRECTX_SCREEN), false;
  return ReturnObject(q, line, engine->MakeScene());
}

bool MakeCamera(Quarn& q, ParsedLine& line) {
  Object3D* scene = nullptr;
  if (!ObjectArgument(q, line, 0, scene)) return false;
  return ReturnObject(q, line, scene->engine.MakeCamera(*scene));
}

bool MakeMesh(Quarn& q, ParsedLine& line) {
  Object3D* parent = nullptr;
  std::int32_t shape = 0;
  float sizes[3] = {};
  // The parent and the shape take the first two arguments. Six arguments would leave 4 sizes, cut
  // to the 3 that the array holds; the engine gets the count so that it can tell a missing size
  // from a zero.
  int sizeCount = line.Count - 2;
  if (sizeCount > 3) sizeCount = 3;
  if (!ObjectArgument(q, line, 0, parent) || !NumberArguments(q, line, 1, 1, &shape) ||
      !FloatArguments(q, line, 2, sizeCount, sizes))
    return false;
  return ReturnObject(q, line, parent->engine.MakeMesh(*parent, shape, sizes, sizeCount));
}

bool MakeLight(Quarn& q, ParsedLine& line) {
  Object3D* parent = nullptr;
  std::int32_t type = 0;
  float rgb[3] = {};
  if (!ObjectArgument(q, line, 0, parent) || !NumberArguments(q, line, 1, 1, &type) ||
      !FloatArguments(q, line, 2, 3, rgb))
    return false;
  return ReturnObject(q, line,
                      parent->engine.MakeLight(*parent, type, {rgb[0], rgb[1], rgb[2], 1}));
}

bool RenderScene(Quarn& q, ParsedLine& line) {
  Object3D* scene = nullptr;
  Object3D* camera = nullptr;
  if (!ObjectArgument(q, line, 0, scene) || !ObjectArgument(q, line, 1, camera)) return false;
  // The scene's engine draws. If it does not own both objects, nothing is drawn, yet the command
  // succeeds.
  scene->engine.Render(*scene, *camera);
  return true;
}

bool SetRenderQuality(Quarn& q, ParsedLine& line) {
  return SetEngineValue(q, line, [](SceneEngine& e, int value) { e.SetQuality(value); });
}

bool SetRenderMode(Quarn& q, ParsedLine& line) {
  return SetEngineValue(q, line, [](SceneEngine& e, int value) { e.SetRenderMode(value); });
}

bool DeleteObject3D(Quarn& q, ParsedLine& line) {
  Object3D* object = nullptr;
  if (!ObjectArgument(q, line, 0, object)) return false;
  // The object is destroyed here, so the reference must not be used afterwards.
  object->engine.Delete(*object);
  return true;
}

bool AdvanceTime(Quarn& q, ParsedLine& line) {
  SceneEngine* engine = nullptr;
  float delta = 0;
  // The time step is read even when there is no engine, so a bad number fails the command either
  // way.
  if (!EngineOrNone(q, line, engine) || !FloatArgument(q, line, 1, delta)) return false;
  if (engine) engine->Advance(delta);
  return true;
}

}  // namespace quarn

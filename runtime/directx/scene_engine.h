// The 3D engine of a window with a 3D screen: its objects (scenes, cameras, meshes, lights),
// its render quality and mode, the clock, and the back end that draws on the screen's back
// surface.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "direct3d_device.h"
#include "frame.h"
#include "light.h"
#include "mesh_builder.h"
#include "screen.h"
#include "software_rasteriser.h"
#include "viewport.h"

namespace quarn {

// Results of making an engine: 0, Direct3D refused, or no device (D3DRMERR_NOTDONEYET).
constexpr std::int32_t kDirect3DMissing = -1;
constexpr std::int32_t kNotDoneYet = static_cast<std::int32_t>(0x88760312u);
// The widest and tallest 3D screen.
constexpr int kLargest3DScreen = 4096;

// The name of a Direct3D Retained Mode result, as the engine's error report gives it.
std::string ResultName(std::uint32_t result);

class SceneEngine;

// The steps of making an engine that can fail: its own objects, Direct3D 7 from the
// DirectDraw object, and the HAL device.
enum class SceneStep { kEngine, kDirect3D, kDevice };

// Stands in for refusals of those steps, so that each failure can be seen where no real
// system gives it: a refused step fails as if the system had failed it.
class SceneRefusal {
 public:
  virtual ~SceneRefusal() = default;
  virtual bool Refuses(SceneStep step) = 0;
};

enum class ObjectKind { kScene, kCamera, kMesh, kLight };

// What a program holds as a 3D object: its frame, whose application data is the object, and
// its part by kind (the scene's ambient light, the camera's viewport, a mesh, a light).
struct Object3D {
  Object3D(SceneEngine& owner, ObjectKind made) : engine(owner), kind(made) {
    frame.AppData = this;
  }
  SceneEngine& engine;
  ObjectKind kind;
  Frame frame;
  std::unique_ptr<MeshBuilder> mesh;
  std::unique_ptr<Light> light;
  std::unique_ptr<Viewport> viewport;
  std::vector<std::unique_ptr<Decal>> decals;
};

class SceneEngine {
 public:
  // With `refusal`, each step of Create asks it whether to fail.
  SceneEngine(Screen& screen, HWND window, SceneRefusal* refusal = nullptr);
  SceneEngine(const SceneEngine&) = delete;
  SceneEngine& operator=(const SceneEngine&) = delete;

  // Makes the engine's objects for `screen`: 0, kDirect3DMissing or kNotDoneYet. When the
  // engine object itself cannot be made, the error report is shown first.
  std::int32_t Create();

  Object3D& MakeScene();
  Object3D& MakeCamera(Object3D& scene);
  // Shape 0: a sphere (sizes radius, segments); 1: a box (width, height, depth); other: empty.
  Object3D& MakeMesh(Object3D& parent, int shape, const float* sizes, int sizeCount);
  Object3D& MakeLight(Object3D& parent, int type, const Colour& colour);
  void Delete(Object3D& object);
  bool Owns(const Object3D* object) const {
    return objects_.count(const_cast<Object3D*>(object)) != 0;
  }
  // The object a program's value names among this engine's, or nullptr.
  Object3D* Find(std::uint32_t value) const;

  // Renders `scene` through `camera` on the back surface; a camera of another engine draws
  // nothing.
  void Render(Object3D& scene, Object3D& camera);
  // Moves every frame on by `delta` ticks, then renders each camera's scene.
  void Advance(float delta);

  int Quality() const { return quality_; }
  void SetQuality(int quality) { quality_ = quality; }
  int RenderMode() const { return renderMode_; }
  void SetRenderMode(int mode) { renderMode_ = mode; }
  Screen& ScreenOf() { return screen_; }
  // Which back end draws: "Direct3D 7" or "software".
  const char* BackEndName() const { return device_ ? "Direct3D 7" : "software"; }

 private:
  Object3D& Add(ObjectKind kind);
  bool Refused(SceneStep step) const { return refusal_ && refusal_->Refuses(step); }
  void ReportError(std::uint32_t result, int line) const;

  Screen& screen_;
  HWND window_;
  SceneRefusal* refusal_;
  std::map<Object3D*, std::unique_ptr<Object3D>> objects_;
  int quality_ = kDefaultQuality, renderMode_ = 0;
  // Kept for the program and changing nothing at these depths.
  int bufferCount_ = 2, shades_ = 256;
  bool dither_ = false;
  ComPtr<IDirect3D7> direct3d_;
  std::unique_ptr<Direct3DDevice> device_;  // none: the software rasteriser draws
  SoftwareRasteriser rasteriser_;
};

}  // namespace quarn

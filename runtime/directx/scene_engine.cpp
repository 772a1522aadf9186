// The 3D engine of a window: its creation and error report, the objects it makes and keeps,
// rendering through a camera and the clock.
#include "scene_engine.h"

#include <d3d.h>

#include <cstdio>
#include <set>

#include "message_box.h"

namespace quarn {
namespace {

// The Direct3D Retained Mode results from D3DRMERR_BADOBJECT (0x8876030D) on, in order.
const char* const kResultNames[] = {
    "D3DRMERR_BADOBJECT",       "D3DRMERR_BADTYPE",         "D3DRMERR_BADALLOC",
    "D3DRMERR_FACEUSED",        "D3DRMERR_NOTFOUND",        "D3DRMERR_NOTDONEYET",
    "D3DRMERR_FILENOTFOUND",    "D3DRMERR_BADFILE",         "D3DRMERR_BADDEVICE",
    "D3DRMERR_BADVALUE",        "D3DRMERR_BADMAJORVERSION", "D3DRMERR_BADMINORVERSION",
    "D3DRMERR_UNABLETOEXECUTE", "D3DRMERR_LIBRARYNOTFOUND", "D3DRMERR_INVALIDLIBRARY",
    "D3DRMERR_PENDING",         "D3DRMERR_NOTENOUGHDATA",   "D3DRMERR_REQUESTTOOLARGE",
    "D3DRMERR_REQUESTTOOSMALL", "D3DRMERR_CONNECTIONLOST",  "D3DRMERR_LOADABORTED",
    "D3DRMERR_NOINTERNET",      "D3DRMERR_BADCACHEFILE",    "D3DRMERR_BOXNOTSET",
    "D3DRMERR_BADPMDATA",
};
constexpr std::uint32_t kFirstResult = 0x8876030D;
// Index 2 in the table of names, so ResultName gives D3DRMERR_BADALLOC for it.
constexpr std::uint32_t kBadAlloc = kFirstResult + 2;

// The file name of this source, without its directories.
const char* SourceName() {
  const char* name = __FILE__;
  // The name moves past each separator in turn and so ends after the last one; a path without
  // separators comes back whole.
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

}  // namespace

std::string ResultName(std::uint32_t result) {
  if (result == 0) return "D3DRM_OK";
  // 0x88760312 gives index 5, D3DRMERR_NOTDONEYET. A smaller result would wrap around, which the
  // range test below rejects.
  std::uint32_t index = result - kFirstResult;
  if (result >= kFirstResult && index < sizeof kResultNames / sizeof *kResultNames)
    return kResultNames[index];
  return "Unknown Error";
}

SceneEngine::SceneEngine(Screen& screen, HWND window, SceneRefusal* refusal)
    : screen_(screen), window_(window), refusal_(refusal) {}

void SceneEngine::ReportError(std::uint32_t result, int line) const {
  std::string text = "Direct3D Error " + ResultName(result) + "\nFILE: " + SourceName() +
                     "\nLINE: " + std::to_string(line);
  ShowMessageBoxRetrying(window_, text.c_str(), "Error", MB_OK);
  // This only queues the quit message and returns, so Create still hands its error code back to
  // the caller.
  PostQuitMessage(0);
}

// Returns 0 or an error code. Having no HAL device is not an error: device_ stays empty, and
// Render takes that as the sign to use the rasteriser.
std::int32_t SceneEngine::Create() {
  // The engine's own objects cost nothing to make; only the seam refuses them.
  if (Refused(SceneStep::kEngine)) {
    ReportError(kBadAlloc, __LINE__);
    return kNotDoneYet;
  }
  // A larger screen would take the z-buffer hundreds of megabytes.
  if (!screen_.Draw() || !screen_.Back() || screen_.Width() > kLargest3DScreen ||
      screen_.Height() > kLargest3DScreen)
    return kNotDoneYet;
  if (Refused(SceneStep::kDirect3D) ||
      screen_.Draw()->QueryInterface(IID_IDirect3D7, direct3d_.ReceiveVoid()) != DD_OK)
    return kDirect3DMissing;
  int bits = screen_.Format().bits;
  // At 8 bits, or without a HAL device, our own rasteriser draws through the palette.
  if (bits > 8 && !Refused(SceneStep::kDevice))
    device_ = Direct3DDevice::Make(screen_.Draw(), direct3d_.Get(), screen_.Back());
  OutputDebugStringA(device_ ? "Quarn 3D: Direct3D 7 HAL device\n"
                             : "Quarn 3D: software rasteriser\n");
  shades_ = bits == 1 ? 4 : bits == 16 ? 32 : 256;
  dither_ = false;
  return 0;
}

// The object's address is both its key here and the number the program holds, so each object gets
// its own heap allocation and stays put as the map grows.
Object3D& SceneEngine::Add(ObjectKind kind) {
  auto object = std::make_unique<Object3D>(*this, kind);
  Object3D& made = *object;
  objects_[&made] = std::move(object);
  return made;
}

// Compares addresses without following the number, so any value can be asked for; one that matches
// no object gives nullptr.
Object3D* SceneEngine::Find(std::uint32_t value) const {
  for (const auto& entry : objects_)
    if (reinterpret_cast<std::uintptr_t>(entry.first) == value) return entry.first;
  return nullptr;
}

Object3D& SceneEngine::MakeScene() {
  Object3D& scene = Add(ObjectKind::kScene);
  // Each scene carries a light of its own, black at first. The scene object owns it, and the
  // frame's list holds only a plain pointer.
  scene.light = std::make_unique<Light>();
  scene.light->colour = {0, 0, 0, 1};
  scene.frame.Lights.push_back(scene.light.get());
  return scene;
}

Object3D& SceneEngine::MakeCamera(Object3D& scene) {
  Object3D& camera = Add(ObjectKind::kCamera);
  scene.frame.AddChild(camera.frame);
  // The position is measured in the scene's frame, so the camera starts ten units from its origin
  // on the negative z side.
  camera.frame.SetPosition(&scene.frame, {0, 0, -10});
  camera.viewport = std::make_unique<Viewport>(screen_.Width(), screen_.Height());
  return camera;
}

Object3D& SceneEngine::MakeMesh(Object3D& parent, int shape, const float* sizes, int sizeCount) {
  Object3D& mesh = Add(ObjectKind::kMesh);
  parent.frame.AddChild(mesh.frame);
  mesh.mesh = std::make_unique<MeshBuilder>();
  // An unknown shape or too few sizes still returns a mesh object, but with no shape built: shape
  // 1 with two sizes makes no box.
  if (shape == 0 && sizeCount >= 2)
    mesh.mesh->MakeSphere(sizes[0], static_cast<int>(sizes[1]));
  else if (shape == 1 && sizeCount >= 3)
    mesh.mesh->MakeBox({sizes[0], sizes[1], sizes[2]});
  // 0.7 x 255 is truncated to 178, so the starting grey is 0xFFB2B2B2.
  mesh.mesh->SetColour(ArgbOf({0.7f, 0.7f, 0.7f, 1}));
  mesh.frame.Meshes.push_back(mesh.mesh.get());
  return mesh;
}

Object3D& SceneEngine::MakeLight(Object3D& parent, int type, const Colour& colour) {
  Object3D& light = Add(ObjectKind::kLight);
  parent.frame.AddChild(light.frame);
  light.light = std::make_unique<Light>();
  light.light->type = type;
  light.light->colour = colour;
  light.frame.Lights.push_back(light.light.get());
  return light;
}

// Erasing the entry drops the owning pointer, which destroys the object itself.
void SceneEngine::Delete(Object3D& object) { objects_.erase(&object); }

void SceneEngine::Render(Object3D& scene, Object3D& camera) {
  // Only cameras are given a viewport, so passing another kind of object as the camera draws
  // nothing and reports no error.
  if (!Owns(&scene) || !Owns(&camera) || !camera.viewport) return;
  RenderList list =
      BuildRenderList(scene.frame, camera.frame, *camera.viewport, quality_, renderMode_);
  // The device path leaves before the back surface is locked; the lock is taken for the rasteriser
  // alone.
  if (device_) return device_->Draw(list);
  SurfaceLock lock(screen_.Back());
  rasteriser_.Draw(list, lock, screen_.Colours());
}

void SceneEngine::Advance(float delta) {
  // Objects of one scene share a root, and the set keeps it once. Otherwise a scene with a camera
  // and two meshes would advance four times in one call.
  std::set<Frame*> roots;
  for (const auto& entry : objects_) roots.insert(&entry.first->frame.Root());
  // All roots move before the first camera draws, so each picture shows the state after the whole
  // step.
  for (Frame* root : roots) root->Advance(delta);
  for (const auto& entry : objects_) {
    Object3D& camera = *entry.first;
    if (camera.kind != ObjectKind::kCamera) continue;
    Object3D* scene = camera.frame.Root().AppData;
    // A camera that is its own root, or whose root has no object attached, has no scene to show
    // and is skipped. Two cameras in one scene cause two renders.
    if (scene && scene != &camera) Render(*scene, camera);
  }
}

}  // namespace quarn

// The 3D layer's parts on their own: turns and inverses, the mesh builder's shapes, faces and
// colours, frames' reference coordinates, and the names of the error report.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "frame.h"
#include "mesh_builder.h"
#include "mesh_file.h"
#include "scene_engine.h"
#include "scene_render.h"
#include "software_rasteriser.h"
#include "x_file.h"

namespace quarn {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The name of `leaf` in the temporary folder.
std::string TempPath(const char* leaf) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + leaf;
}

// Loads the first mesh of a .x file holding `text` into `mesh`.
bool LoadFromText(const std::string& text, MeshBuilder& mesh) {
  std::string name = TempPath("scene3d_test.x");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(name.c_str(), "wb"), std::fclose);
  bool written = out && std::fwrite(text.data(), 1, text.size(), out.get()) == text.size();
  out.reset();
  bool loaded = written && LoadMeshFile(name, 0, mesh);
  std::remove(name.c_str());
  return loaded;
}

TEST(Geometry, APositiveTurnAboutYTurnsZTowardsX) {
  ExpectNear(TransformDirection({0, 0, 1}, Rotation({0, 1, 0}, 0.5f)),
             {std::sin(0.5f), 0, std::cos(0.5f)});
  ExpectNear(TransformDirection({1, 0, 0}, Rotation({0, 0, 1}, 1.5707963f)), {0, 1, 0});
}

TEST(Geometry, AnInverseUndoesItsTransform) {
  Matrix t = Scaling({2, 3, 4}) * Rotation({1, 1, 0}, 0.7f) * Translation({5, -1, 2});
  ExpectNear(TransformPoint(TransformPoint({1, 2, 3}, t), Inverse(t)), {1, 2, 3});
}

TEST(MeshBuilder, AColourWithAlphaIsKeptAsTheArgbValue) {
  MeshBuilder mesh;
  mesh.MakeBox({1, 1, 1});
  mesh.SetColour(ArgbOf({1, 0, 0, 0.5f}));
  EXPECT_EQ(mesh.Colour, 0x7FFF0000u);
  for (const Face& face : mesh.Faces) EXPECT_EQ(face.colour, 0x7FFF0000u);
}

// Every face of both shapes faces outwards, and the sphere has n(n - 1) + 2 vertices within
// the segment limits.
TEST(MeshBuilder, ShapesHaveTheirCountsAndFaceOutwards) {
  struct Case {
    int segments, vertices;
  };
  for (Case c : {Case{8, 58}, Case{3, 8}, Case{1, 8}, Case{300, 256 * 255 + 2}}) {
    MeshBuilder sphere;
    sphere.MakeSphere(2, c.segments);
    EXPECT_EQ(sphere.Positions.size(), static_cast<std::size_t>(c.vertices)) << c.segments;
    EXPECT_EQ(sphere.Normals.size(), sphere.Positions.size());
    for (std::size_t i = 0; i < sphere.Normals.size(); ++i)
      EXPECT_GT(Dot(sphere.Normals[i], sphere.Positions[i]), 0) << i;
  }
  MeshBuilder box;
  box.MakeBox({2, 4, 6});
  ASSERT_EQ(box.Faces.size(), 6u);
  for (const Face& face : box.Faces) {
    Vector3 normal = box.FaceNormal(face);
    ExpectNear(normal, box.Normals[static_cast<std::size_t>(face.normals[0])]);
    EXPECT_GT(Dot(normal, box.Positions[static_cast<std::size_t>(face.vertices[0])]), 0);
  }
}

TEST(MeshBuilder, IndexedFacesEndAtAnIndexOrCountTheyCannotHold) {
  MeshBuilder mesh;
  for (int i = 0; i < 4; ++i) mesh.AddVertex({static_cast<float>(i), static_cast<float>(i % 2), 0});
  const std::int32_t faces[] = {3, 0, 1, 2, 4, 0, 1, 2, 3, 3, 0, 1, 7, 3, 0, 1, 2};
  mesh.AddFacesIndexed(faces, sizeof faces / sizeof *faces);
  ASSERT_EQ(mesh.Faces.size(), 2u);  // the third names vertex 7
  EXPECT_EQ(mesh.Faces[1].vertices.size(), 4u);
  const std::int32_t tooLong[] = {3, 0, 1, 2, 5, 0, 1};
  mesh.AddFacesIndexed(tooLong, 7);
  EXPECT_EQ(mesh.Faces.size(), 3u);
  mesh.DeleteVertices(1, 1);
  EXPECT_EQ(mesh.Positions.size(), 3u);
  EXPECT_TRUE(mesh.Faces.empty());
}

// A material set on a mesh reaches every face, also those added after; a loaded .x file's
// faces keep their own materials, and a mesh saved and loaded again keeps them too.
TEST(MeshBuilder, FacesKeepTheirOwnMaterials) {
  MeshBuilder mesh;
  mesh.MakeBox({1, 1, 1});
  EXPECT_FALSE(mesh.MaterialOf(mesh.Faces[0]).ownAmbient);
  Material shiny;
  shiny.power = 5, shiny.ambient = {1, 0, 0, 1}, shiny.ownAmbient = true;
  mesh.SetMaterial(shiny);
  const std::int32_t face[] = {3, 0, 1, 2};
  mesh.AddFacesIndexed(face, 4);
  ASSERT_EQ(mesh.Faces.size(), 7u);
  for (const Face& f : mesh.Faces) EXPECT_EQ(mesh.MaterialOf(f).power, 5);

  const std::string text =
      "xof 0302txt 0032\n"
      "Mesh {\n 4;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 1.0;1.0;0.0;,\n 0.0;1.0;0.0;;\n"
      " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n"
      " MeshMaterialList {\n  2;\n  2;\n  1,\n  0;;\n"
      "  Material {\n   1.0;0.0;0.0;1.0;;\n   2.0;\n   0.1;0.1;0.1;;\n   0.0;0.0;0.0;;\n  }\n"
      "  Material {\n   0.0;1.0;0.0;1.0;;\n   9.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.5;;\n  }\n"
      " }\n}\n";
  MeshBuilder loaded;
  ASSERT_TRUE(LoadFromText(text, loaded));
  auto expectMaterials = [](const MeshBuilder& m) {
    ASSERT_EQ(m.Faces.size(), 2u);
    EXPECT_EQ(m.Faces[0].colour, 0xFF00FF00u);
    EXPECT_EQ(m.MaterialOf(m.Faces[0]).power, 9);
    EXPECT_FLOAT_EQ(m.MaterialOf(m.Faces[0]).emissive.b, 0.5f);
    EXPECT_EQ(m.Faces[1].colour, 0xFFFF0000u);
    EXPECT_EQ(m.MaterialOf(m.Faces[1]).power, 2);
    EXPECT_FLOAT_EQ(m.MaterialOf(m.Faces[1]).specular.g, 0.1f);
  };
  expectMaterials(loaded);
  std::string name = TempPath("scene3d_saved.x");
  ASSERT_TRUE(SaveMeshFile(loaded, name, 2, kXSaveAll));
  MeshBuilder again;
  ASSERT_TRUE(LoadMeshFile(name, 0, again));
  std::remove(name.c_str());
  expectMaterials(again);
}

TEST(Frame, PositionsAreGivenInTheReferenceFramesCoordinates) {
  Frame scene, parent, child;
  scene.AddChild(parent);
  parent.AddChild(child);
  parent.SetPosition(nullptr, {5, 0, 0});
  parent.SetOrientation(nullptr, {1, 0, 0}, {0, 1, 0});  // its z axis along the scene's x
  child.SetPosition(nullptr, {0, 0, 1});
  ExpectNear(child.Position(&scene), {6, 0, 0});
  child.SetPosition(&scene, {0, 0, 0});
  ExpectNear(child.Position(nullptr), {0, 0, -5});  // the parent's z is the scene's x
  EXPECT_FALSE(child.AddChild(scene));              // a frame cannot hold its own ancestor
}

TEST(ErrorReport, ResultsAreNamedFromTheTable) {
  EXPECT_EQ(ResultName(0), "D3DRM_OK");
  EXPECT_EQ(ResultName(0x8876030D), "D3DRMERR_BADOBJECT");
  EXPECT_EQ(ResultName(0x88760312), "D3DRMERR_NOTDONEYET");
  EXPECT_EQ(ResultName(0x88760325), "D3DRMERR_BADPMDATA");
  EXPECT_EQ(ResultName(0x88760326), "Unknown Error");
  EXPECT_EQ(ResultName(0x8876030C), "Unknown Error");
  EXPECT_EQ(ResultName(1), "Unknown Error");
}

// A face seen from behind is culled, and one crossing the front plane is cut at it.
TEST(SceneRender, BackFacesAreCulledAndTheFrontPlaneClips) {
  Frame scene, camera, holder;
  scene.AddChild(camera);
  scene.AddChild(holder);
  camera.SetPosition(nullptr, {0, 0, -10});
  MeshBuilder mesh;
  mesh.MakeBox({2, 2, 2});
  holder.Meshes.push_back(&mesh);
  Viewport view(100, 100);
  RenderList list = BuildRenderList(scene, camera, view, kDefaultQuality, 0);
  EXPECT_EQ(list.triangles.size(), 2u);  // only the front face
  // A corner of the box turned 45 degrees reaches in front of the front plane.
  holder.CombineBefore(Rotation({0, 1, 0}, 0.785398f));
  holder.SetPosition(nullptr, {0, 0, -8.5f});
  list = BuildRenderList(scene, camera, view, kDefaultQuality, 0);
  for (const ScreenTriangle& t : list.triangles)
    for (const ScreenVertex& v : t.corners) EXPECT_LE(v.rhw, 1.0001f);
  EXPECT_FALSE(list.triangles.empty());
}

// Flat shading gives every corner of a face the colour lit at its centre; Gouraud lights each
// corner with its own normal, so the corners of a sphere's face differ.
TEST(SceneRender, GouraudLightsEachCornerAndFlatTheFace) {
  Frame scene, camera, holder, lamp;
  for (Frame* f : {&camera, &holder, &lamp}) scene.AddChild(*f);
  camera.SetPosition(nullptr, {0, 0, -10});
  lamp.SetOrientation(nullptr, {1, -1, 1}, {0, 1, 0});
  Light sun;
  sun.type = kLightDirectional;
  lamp.Lights.push_back(&sun);
  MeshBuilder sphere;
  sphere.MakeSphere(3, 12);
  holder.Meshes.push_back(&sphere);
  Viewport view(100, 100);
  auto spread = [&](int quality) {
    float widest = 0;
    for (const ScreenTriangle& t : BuildRenderList(scene, camera, view, quality, 0).triangles)
      widest = std::max({widest, std::fabs(t.corners[0].colour.r - t.corners[1].colour.r),
                         std::fabs(t.corners[0].colour.r - t.corners[2].colour.r)});
    return widest;
  };
  EXPECT_EQ(spread(kShadeFlat | kLightingOn | kFillSolid), 0);
  EXPECT_GT(spread(kShadeGouraud | kLightingOn | kFillSolid), 0.05f);
}

// Corners that two faces share are lit for each face with its own colour and material.
TEST(SceneRender, SharedCornersTakeEachFacesColourAndMaterial) {
  Frame scene, camera, holder;
  scene.AddChild(camera);
  scene.AddChild(holder);
  camera.SetPosition(nullptr, {0, 0, -10});
  Light ambient;
  ambient.colour = {1, 1, 1, 1};
  scene.Lights.push_back(&ambient);
  MeshBuilder mesh;
  for (Vector3 p : {Vector3{-1, 1, 0}, Vector3{1, 1, 0}, Vector3{1, -1, 0}, Vector3{-1, -1, 0}})
    mesh.AddVertex(p);
  const std::int32_t faces[] = {3, 0, 1, 2, 3, 0, 2, 3};
  mesh.AddFacesIndexed(faces, 8);
  mesh.GenerateNormals();
  mesh.SetFaceColour(0, 0xFFFF0000);
  mesh.SetFaceColour(1, 0xFF00FF00);
  Material glow;
  glow.emissive = {0, 0, 1, 1};
  mesh.Materials = {glow};
  mesh.Faces[1].material = 0;
  holder.Meshes.push_back(&mesh);
  Viewport view(100, 100);
  RenderList list =
      BuildRenderList(scene, camera, view, kShadeGouraud | kLightingOn | kFillSolid, 0);
  ASSERT_EQ(list.triangles.size(), 2u);
  for (const ScreenVertex& corner : list.triangles[0].corners)
    EXPECT_EQ(RgbOf(corner.colour), 0xFF0000u);
  for (const ScreenVertex& corner : list.triangles[1].corners)
    EXPECT_EQ(RgbOf(corner.colour), 0x00FFFFu);
}

// Vertex colours of a .x file come with the mesh and take the face colours' place; a colour
// set on the whole mesh replaces them too.
TEST(MeshFile, VertexColoursLoadAndColourTheCorners) {
  const std::string text =
      "xof 0302txt 0032\n"
      "Mesh {\n 3;\n -1.0;1.0;0.0;,\n 1.0;1.0;0.0;,\n 1.0;-1.0;0.0;;\n 1;\n 3;0,1,2;;\n"
      " MeshVertexColors {\n  3;\n  0;1.0;0.0;0.0;1.0;;,\n  1;0.0;1.0;0.0;1.0;;,\n"
      "  2;0.0;0.0;1.0;1.0;;;\n }\n}\n";
  MeshBuilder mesh;
  ASSERT_TRUE(LoadFromText(text, mesh));
  ASSERT_EQ(mesh.VertexColours.size(), 3u);
  Frame scene, camera, holder;
  scene.AddChild(camera);
  scene.AddChild(holder);
  camera.SetPosition(nullptr, {0, 0, -10});
  holder.Meshes.push_back(&mesh);
  Viewport view(100, 100);
  RenderList list = BuildRenderList(scene, camera, view, kShadeGouraud | kFillSolid, 0);
  ASSERT_EQ(list.triangles.size(), 1u);
  EXPECT_EQ(RgbOf(list.triangles[0].corners[0].colour), 0xFF0000u);
  EXPECT_EQ(RgbOf(list.triangles[0].corners[1].colour), 0x00FF00u);
  mesh.SetColour(0xFF808080);
  list = BuildRenderList(scene, camera, view, kShadeGouraud | kFillSolid, 0);
  EXPECT_EQ(RgbOf(list.triangles[0].corners[1].colour), 0x808080u);
}

// Refuses one step of an engine's creation.
class RefuseStep : public SceneRefusal {
 public:
  explicit RefuseStep(SceneStep step) : step_(step) {}
  bool Refuses(SceneStep step) override { return step == step_; }

 private:
  SceneStep step_;
};

// A 3D-capable screen on a window of its own.
class TestScreen {
 public:
  TestScreen(int width, int height) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "scene3d-test-screen";
    RegisterClassA(&wc);
    window_ = CreateWindowA("scene3d-test-screen", "", WS_POPUP, 0, 0, width, height, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    screen_.WantDevice();
    created_ = screen_.CreateWindowed(window_, width, height);
  }
  TestScreen(const TestScreen&) = delete;
  TestScreen& operator=(const TestScreen&) = delete;
  ~TestScreen() { DestroyWindow(window_); }
  int Created() const { return created_; }
  Screen& Get() { return screen_; }
  HWND Window() const { return window_; }

 private:
  HWND window_ = nullptr;
  Screen screen_;
  int created_ = -1;
};

// The message box captioned "Error" of the thread that made this, or nullptr.
BOOL CALLBACK FindErrorBox(HWND window, LPARAM found) {
  char kind[16] = {}, caption[16] = {};
  GetClassNameA(window, kind, sizeof kind);
  GetWindowTextA(window, caption, sizeof caption);
  if (std::string(kind) != "#32770" || std::string(caption) != "Error") return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The text of the first message box captioned "Error" that this thread shows within a few
// seconds (other programs' boxes are not its), which is then closed; empty when none shows.
class ErrorBoxWatch {
 public:
  ErrorBoxWatch()
      : thread_([this, owner = GetCurrentThreadId()] {
          for (int tries = 0; tries < 200 && !done_; ++tries, Sleep(25)) {
            HWND box = nullptr;
            EnumThreadWindows(owner, FindErrorBox, reinterpret_cast<LPARAM>(&box));
            if (!box) continue;
            char text[512] = {};
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            text_ = text;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return;
          }
        }) {}
  ErrorBoxWatch(const ErrorBoxWatch&) = delete;
  ErrorBoxWatch& operator=(const ErrorBoxWatch&) = delete;
  ~ErrorBoxWatch() { Stop(); }
  std::string Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return text_;
  }

 private:
  std::atomic<bool> done_{false};
  std::string text_;
  std::thread thread_;
};

// True when the quit message is waiting, with exit code 0; takes it from the queue.
bool QuitPosted() {
  MSG message;
  return PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && message.wParam == 0;
}

// Each refused step of making an engine gives its result: Direct3D refused -1 and no back end,
// the device refused our own rasteriser, the engine's own objects refused the error report
// with its text and the quit message, then D3DRMERR_NOTDONEYET.
TEST(EngineCreation, EachRefusedStepGivesItsResult) {
  TestScreen screen(64, 48);
  ASSERT_EQ(screen.Created(), 0);
  {
    SceneEngine engine(screen.Get(), screen.Window());
    EXPECT_EQ(engine.Create(), 0);
    EXPECT_STREQ(engine.BackEndName(), "Direct3D 7");
  }
  {
    RefuseStep refusal(SceneStep::kDirect3D);
    SceneEngine engine(screen.Get(), screen.Window(), &refusal);
    EXPECT_EQ(engine.Create(), kDirect3DMissing);
  }
  {
    RefuseStep refusal(SceneStep::kDevice);
    SceneEngine engine(screen.Get(), screen.Window(), &refusal);
    EXPECT_EQ(engine.Create(), 0);
    EXPECT_STREQ(engine.BackEndName(), "software");
  }
  EXPECT_FALSE(QuitPosted());
  RefuseStep refusal(SceneStep::kEngine);
  SceneEngine engine(screen.Get(), screen.Window(), &refusal);
  ErrorBoxWatch watch;
  EXPECT_EQ(engine.Create(), kNotDoneYet);
  std::string text = watch.Stop();
  const std::string start = "Direct3D Error D3DRMERR_BADALLOC\nFILE: scene_engine.cpp\nLINE: ";
  ASSERT_EQ(text.compare(0, start.size(), start), 0) << text;
  std::string line = text.substr(start.size());
  EXPECT_FALSE(line.empty());
  EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return std::isdigit(c); }))
      << line;
  EXPECT_TRUE(QuitPosted());
}

// Both back ends on a screen of their own: Direct3D 7 where it has a HAL device, and our own
// rasteriser when the device is refused.
class BackEnds : public ::testing::Test {
 protected:
  struct Target {
    HWND window = nullptr;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<SceneEngine> engine;
  };

  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "scene3d-back-ends";
    RegisterClassA(&wc);
    Open(device_, nullptr);
    Open(software_, &noDevice_);
  }
  void TearDown() override {
    for (Target* t : {&device_, &software_}) {
      t->engine.reset();
      t->screen.reset();
      DestroyWindow(t->window);
    }
  }
  void Open(Target& t, SceneRefusal* refusal) {
    t.window = CreateWindowA("scene3d-back-ends", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    t.screen = std::make_unique<Screen>();
    t.screen->WantDevice();
    ASSERT_EQ(t.screen->CreateWindowed(t.window, kWidth, kHeight), 0);
    t.engine = std::make_unique<SceneEngine>(*t.screen, t.window, refusal);
    ASSERT_EQ(t.engine->Create(), 0);
  }
  static std::vector<std::uint32_t> Pixels(Target& t) {
    SurfaceLock lock(t.screen->Back());
    std::vector<std::uint32_t> out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        out.push_back(t.screen->Colours().ToRgb(t.screen->Format().ColourBits(lock.Get(x, y))));
    return out;
  }
  // Builds the same scene on both engines, renders it, and compares every pixel whose
  // neighbours all have its colour in our rasteriser's picture (away from edges).
  template <class Build>
  void ExpectSamePicture(const char* name, Build build) {
    for (Target* t : {&device_, &software_}) {
      SceneEngine& e = *t->engine;
      Object3D& scene = e.MakeScene();
      Object3D& camera = e.MakeCamera(scene);
      build(e, scene);
      e.Render(scene, camera);
    }
    std::vector<std::uint32_t> ours = Pixels(software_), theirs = Pixels(device_);
    int compared = 0;
    for (int y = 1; y + 1 < kHeight; ++y)
      for (int x = 1; x + 1 < kWidth; ++x) {
        auto at = [&](int dx, int dy) { return ours[(y + dy) * kWidth + x + dx]; };
        bool uniform = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) uniform = uniform && at(dx, dy) == at(0, 0);
        if (!uniform) continue;
        ++compared;
        std::uint32_t a = at(0, 0), b = theirs[y * kWidth + x];
        for (int shift : {16, 8, 0})
          ASSERT_LE(std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)), 2)
              << name << " at " << x << ", " << y << std::hex << ": " << a << " " << b;
      }
    EXPECT_GT(compared, kWidth * kHeight / 4) << name;
  }

  static constexpr int kWidth = 96, kHeight = 72;
  RefuseStep noDevice_{SceneStep::kDevice};
  Target device_, software_;
};

TEST_F(BackEnds, Direct3DRunsWhereItHasADeviceAndBothDrawTheSamePictures) {
  EXPECT_STREQ(device_.engine->BackEndName(), "Direct3D 7");
  EXPECT_STREQ(software_.engine->BackEndName(), "software");
  auto litBox = [](SceneEngine& e, Object3D& scene) {
    const float sizes[] = {2, 2, 2};
    Object3D& box = e.MakeMesh(scene, 1, sizes, 3);
    box.frame.CombineBefore(Rotation({0, 1, 0}, 0.785398f));
    Object3D& sun = e.MakeLight(scene, kLightDirectional, {1, 0.5f, 0, 1});
    sun.frame.SetOrientation(nullptr, {1, 0, 1}, {0, 1, 0});
    scene.light->colour = {0.2f, 0.2f, 0.2f, 1};
    scene.frame.Background = {0, 0, 0.5f, 1};
  };
  ExpectSamePicture("flat box", litBox);
  ExpectSamePicture("Gouraud sphere", [](SceneEngine& e, Object3D& scene) {
    e.SetQuality(kShadeGouraud | kLightingOn | kFillSolid);
    const float sizes[] = {3, 16};
    e.MakeMesh(scene, 0, sizes, 2);
    Object3D& lamp = e.MakeLight(scene, kLightPoint, {1, 1, 1, 1});
    lamp.frame.SetPosition(nullptr, {-4, 4, -6});
  });
  ExpectSamePicture("fogged and blended", [&](SceneEngine& e, Object3D& scene) {
    e.SetQuality(kDefaultQuality);
    e.SetRenderMode(kBlendedTransparency);
    litBox(e, scene);
    const float sizes[] = {1, 8};
    Object3D& ball = e.MakeMesh(scene, 0, sizes, 2);
    ball.frame.SetPosition(nullptr, {0.5f, 0, -2});
    ball.mesh->SetColour(ArgbOf({1, 1, 1, 0.5f}));
    scene.frame.Fog.enabled = true;
    scene.frame.Fog.start = 8, scene.frame.Fog.end = 12;
    scene.frame.Fog.colour = {0, 1, 0, 1};
  });
}

// Two faces of one mesh with materials of their own (a glow, a highlight, a red ambient
// colour) under ambient and point light, alike in both back ends.
TEST_F(BackEnds, FacesOfTwoMaterialsAreTheSame) {
  ExpectSamePicture("two materials", [](SceneEngine& e, Object3D& scene) {
    e.SetQuality(kShadeGouraud | kLightingOn | kFillSolid);
    scene.light->colour = {0.3f, 0.3f, 0.3f, 1};
    Object3D& lamp = e.MakeLight(scene, kLightPoint, {1, 1, 1, 1});
    lamp.frame.SetPosition(nullptr, {1, 2, -6});
    const float sizes[] = {3, 16};
    Object3D& ball = e.MakeMesh(scene, 0, sizes, 2);
    MeshBuilder& mesh = *ball.mesh;
    Material glow, highlight;
    glow.emissive = {0, 0, 0.4f, 1}, glow.ambient = {1, 0, 0, 1}, glow.ownAmbient = true;
    highlight.power = 6, highlight.specular = {0.2f, 0.8f, 0.2f, 1};
    mesh.Materials = {glow, highlight};
    // The left half glows, the right half shines.
    for (Face& face : mesh.Faces)
      face.material = mesh.Positions[static_cast<std::size_t>(face.vertices[0])].x < 0 ? 0 : 1;
  });
}

// Textures sampled at the nearest texel, on a mesh and as a decal, alike in both back ends.
TEST_F(BackEnds, TexturedFacesAndDecalsAreTheSame) {
  auto texture = std::make_shared<Texture>();
  texture->pixels.width = 4, texture->pixels.height = 4;
  for (int i = 0; i < 16; ++i)
    texture->pixels.pixels.push_back(i % 3 == 0 ? 0xFF0000u : i % 3 == 1 ? 0x00FF00u : 0x2040C0u);
  ExpectSamePicture("textured", [&](SceneEngine& e, Object3D& scene) {
    e.SetQuality(kShadeFlat | kFillSolid);
    const float sizes[] = {3, 3, 3};
    Object3D& box = e.MakeMesh(scene, 1, sizes, 3);
    box.frame.CombineBefore(Rotation({1, 1, 0}, 0.5f));
    box.mesh->Image = texture;
    const float uv[8][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 1}, {0, 1}, {1, 0}, {0, 0}};
    for (int v = 0; v < 8; ++v) box.mesh->SetTextureCoordinate(v, uv[v][0], uv[v][1]);
    Object3D& holder = e.MakeMesh(scene, 2, nullptr, 0);
    holder.frame.SetPosition(nullptr, {2.5f, 1, -4});
    auto decal = std::make_unique<Decal>();
    decal->texture = texture;
    holder.frame.Decals.push_back(decal.get());
    holder.decals.push_back(std::move(decal));
  });
}

}  // namespace
}  // namespace quarn

// The 3D layer's parts on their own: turns and inverses, the mesh builder's shapes, faces and
// colours, frames' reference coordinates, and the names of the error report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <memory>
#include <vector>

#include "frame.h"
#include "mesh_builder.h"
#include "mesh_file.h"
#include "scene_engine.h"
#include "scene_render.h"
#include "software_rasteriser.h"

namespace quarn {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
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

// Vertex colours of a .x file come with the mesh and take the face colours' place; a colour
// set on the whole mesh replaces them too.
TEST(MeshFile, VertexColoursLoadAndColourTheCorners) {
  const std::string text =
      "xof 0302txt 0032\n"
      "Mesh {\n 3;\n -1.0;1.0;0.0;,\n 1.0;1.0;0.0;,\n 1.0;-1.0;0.0;;\n 1;\n 3;0,1,2;;\n"
      " MeshVertexColors {\n  3;\n  0;1.0;0.0;0.0;1.0;;,\n  1;0.0;1.0;0.0;1.0;;,\n"
      "  2;0.0;0.0;1.0;1.0;;;\n }\n}\n";
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::string name = std::string(folder) + "scene3d_vertex_colours.x";
  std::FILE* out = std::fopen(name.c_str(), "wb");
  ASSERT_TRUE(out);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  MeshBuilder mesh;
  ASSERT_TRUE(LoadMeshFile(name, 0, mesh));
  std::remove(name.c_str());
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
    Open(software_, "device");
  }
  void TearDown() override {
    for (Target* t : {&device_, &software_}) {
      t->engine.reset();
      t->screen.reset();
      DestroyWindow(t->window);
    }
  }
  void Open(Target& t, const char* refused) {
    SetEnvironmentVariableA("QUARN_3D_REFUSE", refused);
    t.window = CreateWindowA("scene3d-back-ends", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    t.screen = std::make_unique<Screen>();
    t.screen->WantDevice();
    ASSERT_EQ(t.screen->CreateWindowed(t.window, kWidth, kHeight), 0);
    t.engine = std::make_unique<SceneEngine>(*t.screen, t.window);
    ASSERT_EQ(t.engine->Create(), 0);
    SetEnvironmentVariableA("QUARN_3D_REFUSE", nullptr);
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

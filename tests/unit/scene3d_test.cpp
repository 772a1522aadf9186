// The 3D layer's parts on their own: turns and inverses, the mesh builder's shapes, faces and
// colours, frames' reference coordinates, and the names of the error report.
#include <gtest/gtest.h>

#include <cmath>

#include "frame.h"
#include "mesh_builder.h"
#include "scene_engine.h"
#include "scene_render.h"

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

}  // namespace
}  // namespace quarn

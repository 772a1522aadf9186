// The render of a scene through a camera: the frames' meshes and decals transformed into the
// camera's coordinates, lit, fogged and clipped to the front and back planes, then projected
// into the screen triangles, lines or points that the back ends draw.
#include "scene_render.h"

#include <algorithm>
#include <cmath>

#include "light.h"
#include "mesh_builder.h"

namespace quarn {
namespace {

// A light where it is in world coordinates.
struct PlacedLight {
  const Light* light;
  Vector3 position, direction;
};

// A polygon corner in camera coordinates before projection.
struct ClipVertex {
  Vector3 view;
  Colour colour;
  float u = 0, v = 0, fog = 0;
};

void CollectLights(const Frame& frame, const Matrix& parentWorld, std::vector<PlacedLight>& out) {
  Matrix world = frame.Transform() * parentWorld;
  for (const Light* light : frame.Lights)
    out.push_back({light, world.Row(3), Normalized(world.Row(2))});
  for (const Frame* child : frame.Children()) CollectLights(*child, world, out);
}

float SpotFactor(const Light& light, Vector3 direction, Vector3 toPoint) {
  float angle = std::acos(std::clamp(Dot(Normalized(toPoint), direction), -1.0f, 1.0f));
  if (angle <= light.umbra) return 1;
  if (angle >= light.penumbra || light.penumbra <= light.umbra) return 0;
  return (light.penumbra - angle) / (light.penumbra - light.umbra);
}

class Shader {
 public:
  Shader(const std::vector<PlacedLight>& lights, Vector3 eye) : lights_(lights), eye_(eye) {}

  // The lit colour of `base` at `point` (world) with `normal`, on a face of `material` of a
  // mesh whose frame's origin is `origin`.
  Colour Shade(const Colour& base, Vector3 point, Vector3 normal, Vector3 origin,
               const Material& material) const {
    Colour ambient{0, 0, 0, 1}, diffuse{0, 0, 0, 1}, specular{0, 0, 0, 1};
    Vector3 n = Normalized(normal);
    for (const PlacedLight& placed : lights_) {
      const Light& light = *placed.light;
      Vector3 toLight;
      float factor = 1;
      switch (light.type) {
        case kLightAmbient:
          Accumulate(ambient, light.colour, 1);
          continue;
        case kLightDirectional:
          toLight = placed.direction * -1;
          break;
        case kLightParallelPoint:
          toLight = Normalized(placed.position - origin);
          break;
        case kLightSpot:
          factor = SpotFactor(light, placed.direction, point - placed.position);
          toLight = Normalized(placed.position - point);
          break;
        default:
          toLight = Normalized(placed.position - point);
          break;
      }
      float lambert = std::max(0.0f, Dot(n, toLight)) * factor;
      Accumulate(diffuse, light.colour, lambert);
      if (material.power > 0 && lambert > 0) {
        Vector3 half = Normalized(toLight + Normalized(eye_ - point));
        float highlight = std::pow(std::max(0.0f, Dot(n, half)), material.power) * factor;
        Accumulate(specular, light.colour, highlight);
      }
    }
    const Colour& reflects = material.ownAmbient ? material.ambient : base;
    auto channel = [&](float Colour::*c) {
      return std::min(1.0f, base.*c * diffuse.*c + reflects.*c * ambient.*c + material.emissive.*c +
                                material.specular.*c * specular.*c);
    };
    return {channel(&Colour::r), channel(&Colour::g), channel(&Colour::b), base.a};
  }

 private:
  static void Accumulate(Colour& sum, const Colour& c, float s) {
    sum.r += c.r * s, sum.g += c.g * s, sum.b += c.b * s;
  }

  const std::vector<PlacedLight>& lights_;
  Vector3 eye_;
};

// The fog's share of a colour at camera-space depth `z`: 0 leaves the colour, 1 is all fog.
float FogAmount(const SceneFog& fog, float z) {
  float keep = 1;
  if (fog.mode == kFogExponential)
    keep = std::exp(-fog.density * z);
  else if (fog.mode == kFogExponentialSquared)
    keep = std::exp(-(fog.density * z) * (fog.density * z));
  else if (fog.end > fog.start)
    keep = (fog.end - z) / (fog.end - fog.start);
  else
    keep = z < fog.start ? 1.0f : 0.0f;
  return 1 - std::clamp(keep, 0.0f, 1.0f);
}

ClipVertex Between(const ClipVertex& a, const ClipVertex& b, float t) {
  auto mix = [t](float p, float q) { return p + (q - p) * t; };
  ClipVertex c;
  c.view = a.view + (b.view - a.view) * t;
  c.colour = {mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g), mix(a.colour.b, b.colour.b),
              mix(a.colour.a, b.colour.a)};
  c.u = mix(a.u, b.u), c.v = mix(a.v, b.v), c.fog = mix(a.fog, b.fog);
  return c;
}

// The part of a polygon on the side of z = `plane` that `keepFurther` chooses, into `out`.
void ClipAgainst(const std::vector<ClipVertex>& polygon, float plane, bool keepFurther,
                 std::vector<ClipVertex>& out) {
  out.clear();
  auto inside = [&](const ClipVertex& c) {
    return keepFurther ? c.view.z >= plane : c.view.z <= plane;
  };
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    const ClipVertex& a = polygon[k];
    const ClipVertex& b = polygon[(k + 1) % polygon.size()];
    if (inside(a)) out.push_back(a);
    if (inside(a) != inside(b))
      out.push_back(Between(a, b, (plane - a.view.z) / (b.view.z - a.view.z)));
  }
}

class ListBuilder {
 public:
  ListBuilder(Frame& scene, const Frame& camera, const Viewport& viewport, int quality,
              int renderMode)
      : scene_(scene),
        viewport_(viewport),
        toCamera_(Inverse(camera.World())),
        eye_(camera.World().Row(3)),
        quality_(quality),
        renderMode_(renderMode),
        shader_(lights_, eye_) {
    CollectLights(scene, Matrix(), lights_);
    list_.background = scene.Root().Background;
    list_.fog = scene.Root().Fog.colour;
    list_.width = viewport.Width();
    list_.height = viewport.Height();
  }

  RenderList Build() {
    Walk(scene_, Matrix());
    Finish();
    return std::move(list_);
  }

 private:
  void Walk(const Frame& frame, const Matrix& parentWorld) {
    Matrix world = frame.Transform() * parentWorld;
    for (const MeshBuilder* mesh : frame.Meshes) AddMesh(*mesh, world);
    for (const Decal* decal : frame.Decals) AddDecal(*decal, world);
    for (const Frame* child : frame.Children()) Walk(*child, world);
  }

  bool Lit() const { return (quality_ & kLightingMask) != 0; }

  // A mesh's vertices in world and camera coordinates, and how its normals turn.
  struct PlacedMesh {
    const MeshBuilder& mesh;
    Matrix world, inverse;
    std::vector<Vector3> placed, view;

    // Normals go through the inverse's transpose, so that scaling keeps them perpendicular.
    Vector3 Normal(Vector3 n) const {
      return Normalized({Dot(n, inverse.Row(0)), Dot(n, inverse.Row(1)), Dot(n, inverse.Row(2))});
    }
  };

  // What lights a face: its own colour, its normal, and with flat shading its centre and
  // the colour lit there.
  struct FaceLight {
    Colour base, flat;
    Vector3 normal, centre;
    bool flatLit = false;
  };

  void AddMesh(const MeshBuilder& mesh, const Matrix& world) {
    PlacedMesh placed{mesh, world, Inverse(world), {}, {}};
    Matrix toView = world * toCamera_;
    for (Vector3 p : mesh.Positions) {
      placed.placed.push_back(TransformPoint(p, world));
      placed.view.push_back(TransformPoint(p, toView));
    }
    litCorners_.assign(mesh.Positions.size(), LitCorner());
    std::vector<ClipVertex>& polygon = polygon_;
    for (const Face& face : mesh.Faces) {
      corners_.clear();
      for (int v : face.vertices) corners_.push_back(placed.view[static_cast<std::size_t>(v)]);
      if (!FacesCamera(corners_)) continue;
      FaceLight light = LightFace(placed, face);
      polygon.clear();
      for (std::size_t k = 0; k < face.vertices.size(); ++k) {
        auto v = static_cast<std::size_t>(face.vertices[k]);
        ClipVertex c;
        c.view = placed.view[v];
        c.colour = CornerColour(placed, face, k, light);
        c.fog = FogShare(c.view.z);
        if (v < mesh.TexCoords.size()) c.u = mesh.TexCoords[v].u, c.v = mesh.TexCoords[v].v;
        polygon.push_back(c);
      }
      AddPolygon(polygon, mesh.Image.get(), light.base.a < 1);
    }
  }

  FaceLight LightFace(const PlacedMesh& placed, const Face& face) const {
    FaceLight light;
    light.base = light.flat = ColourOfArgb(face.colour);
    light.normal = placed.Normal(placed.mesh.FaceNormal(face));
    light.flatLit = Lit() && (quality_ & kShadeMask) == kShadeFlat;
    if (!light.flatLit) return light;
    for (int v : face.vertices)
      light.centre = light.centre + placed.placed[static_cast<std::size_t>(v)];
    light.centre = light.centre * (1.0f / static_cast<float>(face.vertices.size()));
    light.flat = Shade(placed, face, light.base, light.centre, light.normal);
    return light;
  }

  // The colour at corner k: the face's, or the vertex's own where the mesh has vertex
  // colours, lit at the face's centre (flat) or at the corner with its normal (Gouraud).
  Colour CornerColour(const PlacedMesh& placed, const Face& face, std::size_t k,
                      const FaceLight& light) {
    const MeshBuilder& mesh = placed.mesh;
    auto v = static_cast<std::size_t>(face.vertices[k]);
    bool ownColour = v < mesh.VertexColours.size();
    Colour corner = ownColour ? ColourOfArgb(mesh.VertexColours[v]) : light.base;
    if (!Lit()) return corner;
    if (light.flatLit)
      return ownColour ? Shade(placed, face, corner, light.centre, light.normal) : light.flat;
    if (k < face.normals.size() && face.normals[k] >= 0 &&
        static_cast<std::size_t>(face.normals[k]) < mesh.Normals.size())
      return LitVertex(placed, face, v, face.normals[k],
                       ownColour ? mesh.VertexColours[v] : face.colour);
    return Shade(placed, face, corner, placed.placed[v], light.normal);
  }

  // Vertex v lit with the mesh's normal `normal` in the colour `argb`: the faces around a
  // vertex mostly share all three, so the colour lit for one serves the next.
  Colour LitVertex(const PlacedMesh& placed, const Face& face, std::size_t v, int normal,
                   std::uint32_t argb) {
    LitCorner& cached = litCorners_[v];
    if (cached.normal == normal && cached.material == face.material && cached.colour == argb)
      return cached.lit;
    Colour lit = Shade(placed, face, ColourOfArgb(argb), placed.placed[v],
                       placed.Normal(placed.mesh.Normals[static_cast<std::size_t>(normal)]));
    cached = {normal, face.material, argb, lit};
    return lit;
  }

  Colour Shade(const PlacedMesh& placed, const Face& face, const Colour& base, Vector3 point,
               Vector3 normal) const {
    return shader_.Shade(base, point, normal, placed.world.Row(3), placed.mesh.MaterialOf(face));
  }

  // Front faces have their corners clockwise as the camera sees them.
  static bool FacesCamera(const std::vector<Vector3>& corners) {
    Vector3 sum;
    for (std::size_t k = 0; k < corners.size(); ++k)
      sum = sum + Cross(corners[k], corners[(k + 1) % corners.size()]);
    return Dot(sum, corners[0]) < 0;
  }

  float FogShare(float z) const {
    const SceneFog& fog = scene_.Root().Fog;
    return fog.enabled ? FogAmount(fog, z) : 0.0f;
  }

  void AddDecal(const Decal& decal, const Matrix& world) {
    const Image& image = decal.texture->pixels;
    if (image.width <= 0 || image.height <= 0) return;
    Vector3 origin = TransformPoint(world.Row(3), toCamera_);
    float perTexelX = decal.width / static_cast<float>(image.width);
    float perTexelY = decal.height / static_cast<float>(image.height);
    float left = -decal.originX * perTexelX, top = decal.originY * perTexelY;
    float right = left + decal.width, bottom = top - decal.height;
    Colour white{1, 1, 1, 1};
    auto corner = [&](float x, float y, float u, float v) {
      ClipVertex c;
      c.view = origin + Vector3{x, y, 0};
      c.colour = white;
      c.fog = FogShare(c.view.z);
      c.u = u, c.v = v;
      return c;
    };
    AddPolygon({corner(left, top, 0, 0), corner(right, top, 1, 0), corner(right, bottom, 1, 1),
                corner(left, bottom, 0, 1)},
               decal.texture.get(), false);
  }

  ScreenVertex Project(const ClipVertex& c) const {
    ScreenVertex s;
    viewport_.Project(c.view, s.x, s.y);
    float front = viewport_.Front(), back = viewport_.Back();
    s.z = std::clamp(back / (back - front) * (1 - front / c.view.z), 0.0f, 1.0f);
    s.rhw = 1 / c.view.z;
    s.colour = c.colour;
    s.u = c.u, s.v = c.v, s.fog = c.fog;
    return s;
  }

  void AddPolygon(const std::vector<ClipVertex>& polygon, const Texture* texture,
                  bool translucent) {
    // Most faces lie between the planes whole and need no cutting.
    float front = viewport_.Front(), back = viewport_.Back();
    const std::vector<ClipVertex>* clipped = &polygon;
    if (std::any_of(polygon.begin(), polygon.end(), [&](const ClipVertex& c) {
          return !(c.view.z >= front && c.view.z <= back);
        })) {
      ClipAgainst(polygon, front, true, cutFront_);
      ClipAgainst(cutFront_, back, false, cutBack_);
      clipped = &cutBack_;
    }
    if (clipped->size() < 3) return;
    std::vector<ScreenVertex>& screen = screen_;
    screen.clear();
    for (const ClipVertex& c : *clipped) {
      screen.push_back(Project(c));
      // A corner that is no number (from an infinite or undefined value the program gave)
      // leaves the whole face out.
      if (!std::isfinite(screen.back().x) || !std::isfinite(screen.back().y)) return;
    }
    int fill = quality_ & kFillMask;
    if (fill == kFillWireframe) {
      for (std::size_t k = 0; k < screen.size(); ++k)
        list_.lines.push_back({{screen[k], screen[(k + 1) % screen.size()]}});
      return;
    }
    if (fill == kFillPoints) {
      list_.points.insert(list_.points.end(), screen.begin(), screen.end());
      return;
    }
    bool blended = translucent && (renderMode_ & (kBlendedTransparency | kSortedTransparency));
    for (std::size_t k = 1; k + 1 < screen.size(); ++k) {
      ScreenTriangle t;
      t.corners[0] = screen[0], t.corners[1] = screen[k], t.corners[2] = screen[k + 1];
      t.texture = texture;
      t.blended = blended;
      (blended ? blended_ : list_.triangles).push_back(t);
    }
  }

  void Finish() {
    if (renderMode_ & kSortedTransparency) {
      auto depth = [](const ScreenTriangle& t) {
        return t.corners[0].z + t.corners[1].z + t.corners[2].z;
      };
      std::stable_sort(
          blended_.begin(), blended_.end(),
          [&](const ScreenTriangle& a, const ScreenTriangle& b) { return depth(a) > depth(b); });
    }
    list_.triangles.insert(list_.triangles.end(), blended_.begin(), blended_.end());
  }

  Frame& scene_;
  const Viewport& viewport_;
  Matrix toCamera_;
  Vector3 eye_;
  int quality_, renderMode_;
  std::vector<PlacedLight> lights_;
  Shader shader_;
  RenderList list_;
  std::vector<ScreenTriangle> blended_;
  // The lit colour last computed at each vertex of the mesh being added, with what it was
  // lit from (no normal yet: -1).
  struct LitCorner {
    int normal = -1, material = -1;
    std::uint32_t colour = 0;
    Colour lit;
  };
  std::vector<LitCorner> litCorners_;
  // Buffers that each face reuses.
  std::vector<Vector3> corners_;
  std::vector<ClipVertex> polygon_, cutFront_, cutBack_;
  std::vector<ScreenVertex> screen_;
};

}  // namespace

RenderList BuildRenderList(Frame& scene, const Frame& camera, const Viewport& viewport, int quality,
                           int renderMode) {
  return ListBuilder(scene, camera, viewport, quality, renderMode).Build();
}

}  // namespace quarn

// Our own rasteriser: edge functions over each triangle's bounding box with the top-left rule,
// sampling at pixel centres, a depth test against the z-buffer, blending of translucent faces.
#include "software_rasteriser.h"

#include <algorithm>
#include <cmath>

namespace quarn {
namespace {

float Edge(const ScreenVertex& a, const ScreenVertex& b, float x, float y) {
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Pixels on an edge belong to the triangle on its top or left side only, so that triangles
// sharing an edge draw each pixel once.
bool TopLeft(const ScreenVertex& a, const ScreenVertex& b) {
  return (a.y == b.y && b.x > a.x) || b.y < a.y;
}

// The pixel a screen coordinate falls in; coordinates far outside come out as -1.
int ScreenPixel(float v) {
  constexpr float kFar = 1 << 24;
  return v > -kFar && v < kFar ? static_cast<int>(std::floor(v)) : -1;
}

Colour Modulated(const Colour& c, std::uint32_t texel) {
  return {c.r * (texel >> 16 & 0xFF) / 255.0f, c.g * (texel >> 8 & 0xFF) / 255.0f,
          c.b * (texel & 0xFF) / 255.0f, c.a};
}

}  // namespace

std::uint32_t RgbOf(const Colour& c) {
  return ChannelByte(c.r) << 16 | ChannelByte(c.g) << 8 | ChannelByte(c.b);
}

void SoftwareRasteriser::Draw(const RenderList& list, SurfaceLock& target, ColourSpace& colours) {
  if (!target.Pixels()) return;
  target_ = &target;
  fog_ = list.fog;
  colours_ = &colours;
  width_ = target.Width(), height_ = target.Height();
  depth_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 1.0f);
  background_.assign(static_cast<std::size_t>(width_), colours.FromRgb(RgbOf(list.background)));
  for (int y = 0; y < height_; ++y) target.PutRow(0, y, background_.data(), width_, false, 0);
  for (const ScreenTriangle& t : list.triangles) Triangle(t);
  for (const ScreenLine& l : list.lines) Line(l);
  for (const ScreenVertex& p : list.points)
    Plot(ScreenPixel(p.x), ScreenPixel(p.y), p.z, Fogged(p.colour, p.fog), false);
}

Colour SoftwareRasteriser::Fogged(const Colour& c, float share) const {
  auto mix = [share](float p, float q) { return p + (q - p) * share; };
  return {mix(c.r, fog_.r), mix(c.g, fog_.g), mix(c.b, fog_.b), c.a};
}

void SoftwareRasteriser::Plot(int x, int y, float z, const Colour& colour, bool blended) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  float& stored = depth_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                         static_cast<std::size_t>(x)];
  if (z > stored) return;
  Colour shown = colour;
  if (blended) {
    std::uint32_t under = colours_->ToRgb(target_->Get(x, y));
    auto mix = [&](float over, std::uint32_t byte) {
      return over * colour.a + byte / 255.0f * (1 - colour.a);
    };
    shown = {mix(colour.r, under >> 16 & 0xFF), mix(colour.g, under >> 8 & 0xFF),
             mix(colour.b, under & 0xFF), 1};
  } else {
    stored = z;
  }
  target_->Put(x, y, colours_->FromRgb(RgbOf(shown)));
}

void SoftwareRasteriser::Triangle(const ScreenTriangle& t) {
  const ScreenVertex* v[3] = {&t.corners[0], &t.corners[1], &t.corners[2]};
  float area = Edge(*v[0], *v[1], v[2]->x, v[2]->y);
  if (area == 0 || !std::isfinite(area)) return;
  // Screen y grows downwards: a front face has a positive area; a clipped one may come out
  // either way round, and is drawn as it is.
  if (area < 0) std::swap(v[1], v[2]), area = -area;
  // Bounds clamped as floats first: a corner far off the screen makes no int of its own.
  auto pixel = [](float v, int most) {
    return static_cast<int>(std::floor(std::clamp(v, -1.0f, static_cast<float>(most))));
  };
  int left = std::max(0, pixel(std::min({v[0]->x, v[1]->x, v[2]->x}), width_));
  int right = std::min(width_ - 1, pixel(std::max({v[0]->x, v[1]->x, v[2]->x}) + 1, width_));
  int top = std::max(0, pixel(std::min({v[0]->y, v[1]->y, v[2]->y}), height_));
  int bottom = std::min(height_ - 1, pixel(std::max({v[0]->y, v[1]->y, v[2]->y}) + 1, height_));
  bool edgeOwned[3] = {TopLeft(*v[1], *v[2]), TopLeft(*v[2], *v[0]), TopLeft(*v[0], *v[1])};
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float w[3] = {Edge(*v[1], *v[2], px, py), Edge(*v[2], *v[0], px, py),
                    Edge(*v[0], *v[1], px, py)};
      bool inside = true;
      for (int k = 0; k < 3; ++k)
        if (w[k] < 0 || (w[k] == 0 && !edgeOwned[k])) inside = false;
      if (!inside) continue;
      float b[3] = {w[0] / area, w[1] / area, w[2] / area};
      auto mix = [&](auto field) {
        return b[0] * field(*v[0]) + b[1] * field(*v[1]) + b[2] * field(*v[2]);
      };
      float z = mix([](const ScreenVertex& s) { return s.z; });
      Colour c{mix([](const ScreenVertex& s) { return s.colour.r; }),
               mix([](const ScreenVertex& s) { return s.colour.g; }),
               mix([](const ScreenVertex& s) { return s.colour.b; }),
               mix([](const ScreenVertex& s) { return s.colour.a; })};
      float fog = mix([](const ScreenVertex& s) { return s.fog; });
      if (t.texture) {
        float rhw = mix([](const ScreenVertex& s) { return s.rhw; });
        float u = mix([](const ScreenVertex& s) { return s.u * s.rhw; }) / rhw;
        float tv = mix([](const ScreenVertex& s) { return s.v * s.rhw; }) / rhw;
        c = Modulated(c, t.texture->Sample(u, tv));
      }
      Plot(x, y, z, Fogged(c, fog), t.blended);
    }
}

void SoftwareRasteriser::Line(const ScreenLine& line) {
  const ScreenVertex& a = line.ends[0];
  const ScreenVertex& b = line.ends[1];
  float dx = b.x - a.x, dy = b.y - a.y;
  // A line far off the screen is walked in at most this many steps.
  float most = static_cast<float>(4 * (width_ + height_));
  int steps = static_cast<int>(std::ceil(std::min(most, std::max(std::fabs(dx), std::fabs(dy)))));
  for (int k = 0; k <= steps; ++k) {
    float s = steps ? static_cast<float>(k) / static_cast<float>(steps) : 0;
    Colour c{a.colour.r + (b.colour.r - a.colour.r) * s, a.colour.g + (b.colour.g - a.colour.g) * s,
             a.colour.b + (b.colour.b - a.colour.b) * s, 1};
    Plot(ScreenPixel(a.x + dx * s), ScreenPixel(a.y + dy * s), a.z + (b.z - a.z) * s,
         Fogged(c, a.fog + (b.fog - a.fog) * s), false);
  }
}

}  // namespace quarn

#include "Samples.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pelund::render {
namespace {

constexpr int WIDTH = 240;
constexpr int HEIGHT = 160;

float Smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

simhost::Rgba FromHsv(float hueDegrees, float saturation, float value, float alpha) {
  const float h = std::fmod(hueDegrees, 360.0f) / 60.0f;
  const float c = value * saturation;
  const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
  const float m = value - c;
  const int sector = static_cast<int>(h);
  const std::array<float, 6> r{c, x, 0, 0, x, c}, g{x, c, c, x, 0, 0}, b{0, 0, x, c, c, x};
  return {r.at(sector) + m, g.at(sector) + m, b.at(sector) + m, alpha};
}

simhost::Rgba Mix(simhost::Rgba a, simhost::Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool Inside(float u, float v, float left, float top, float right, float bottom) {
  return u >= left && u < right && v >= top && v < bottom;
}

// A colour wheel, darker towards the bottom, feathered at its rim; beside it a hard-edged
// square of a hue sweep. Outside both, colour stays under zero alpha.
simhost::Rgba InputPixel(float u, float v) {
  const float dx = (u - 0.36f) * WIDTH, dy = (v - 0.5f) * HEIGHT;
  const float radius = 0.34f * WIDTH;
  const float distance = std::hypot(dx, dy);
  if (Inside(u, v, 0.74f, 0.1f, 0.94f, 0.42f)) return FromHsv(360.0f * (v - 0.1f) / 0.32f, 0.9f, 0.95f, 1.0f);
  const float hue = std::atan2(dy, dx) * 180.0f / 3.14159265f + 180.0f;
  const float saturation = std::min(1.0f, 0.25f + distance / radius);
  return FromHsv(hue, saturation, 1.0f - 0.55f * v, Smoothstep(radius, radius * 0.55f, distance));
}

simhost::Rgba OriginalPixel(float u, float v) {
  constexpr simhost::Rgba WARM{0.97f, 0.72f, 0.30f, 1.0f}, COOL{0.10f, 0.22f, 0.58f, 1.0f};
  if (Inside(u, v, 0.46f, 0.18f, 0.95f, 0.88f)) {
    if (v >= 0.68f) {
      const float grey = (u - 0.46f) / 0.49f;
      return {grey, grey, grey, 1.0f};
    }
    return Mix(WARM, COOL, 0.5f * (u + v));
  }
  const float distance = std::hypot((u - 0.2f) * WIDTH, (v - 0.7f) * HEIGHT);
  const simhost::Rgba under = Mix(COOL, WARM, v);
  return {under.r, under.g, under.b, distance < 0.2f * HEIGHT ? 0.5f : 0.0f};
}

template <typename Shade>
simhost::Image Paint(simhost::Depth depth, Shade shade) {
  simhost::Image image(depth, WIDTH, HEIGHT);
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x)
      image.set(x, y, shade(static_cast<float>(x) / (WIDTH - 1), static_cast<float>(y) / (HEIGHT - 1)));
  return image;
}

}  // namespace

SampleLayers MakeSampleLayers(simhost::Depth depth) { return {Paint(depth, InputPixel), Paint(depth, OriginalPixel)}; }

}  // namespace pelund::render

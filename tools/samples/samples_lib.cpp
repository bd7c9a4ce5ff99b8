#include "tools/samples/samples_lib.h"

#include <algorithm>
#include <cmath>


namespace samples {

namespace {

// Palette layout.
constexpr int kBlack = 0;
constexpr int kWhite = 1;
constexpr int kHull = 2;
constexpr int kHullLight = 3;
constexpr int kMast = 4;
constexpr int kSailRed = 5;
constexpr int kSnow = 6;
constexpr int kBird = 7;
constexpr int kSky = 16;       // 64 shades, zenith to horizon
constexpr int kSea = 80;       // 64 shades, horizon to the bottom
constexpr int kSun = 144;      // 48 shades, centre to rim
constexpr int kGlitter = 192;  // 16 shades of the sun's path on the water
constexpr int kMountain = 208;  // 48 shades, lit face to shadow

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A gradient through evenly spaced key colours, t in [0, 1].
Rgb gradient(std::initializer_list<Rgb> keys, double t) {
  std::vector<Rgb> k(keys);
  double at = std::clamp(t, 0.0, 1.0) * static_cast<double>(k.size() - 1);
  std::size_t i = std::min(static_cast<std::size_t>(at), k.size() - 2);
  return mix(k[i], k[i + 1], at - static_cast<double>(i));
}

void set(std::array<std::uint8_t, 768>& palette, int index, Rgb c) {
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  palette[3 * index] = byte(c.r);
  palette[3 * index + 1] = byte(c.g);
  palette[3 * index + 2] = byte(c.b);
}

std::array<std::uint8_t, 768> sunset_palette() {
  std::array<std::uint8_t, 768> p{};
  set(p, kWhite, {255, 255, 255});
  set(p, kHull, {70, 30, 20});
  set(p, kHullLight, {150, 70, 35});
  set(p, kMast, {40, 20, 15});
  set(p, kSailRed, {220, 30, 40});
  set(p, kSnow, {250, 235, 245});
  set(p, kBird, {30, 10, 40});
  for (int i = 8; i < kSky; ++i) set(p, i, {128, 128, 128});
  for (int i = 0; i < 64; ++i) {
    double t = i / 63.0;
    set(p, kSky + i, gradient({{20, 10, 70}, {90, 20, 120}, {200, 50, 110}, {250, 130, 60}, {255, 210, 90}}, t));
    set(p, kSea + i, gradient({{240, 150, 80}, {40, 120, 150}, {10, 60, 110}, {5, 20, 50}}, t));
  }
  for (int i = 0; i < 48; ++i)
    set(p, kSun + i, gradient({{255, 255, 210}, {255, 230, 80}, {255, 120, 20}}, i / 47.0));
  for (int i = 0; i < 16; ++i) set(p, kGlitter + i, gradient({{255, 240, 150}, {250, 120, 40}}, i / 15.0));
  for (int i = 0; i < 48; ++i)
    set(p, kMountain + i, gradient({{150, 80, 140}, {70, 40, 100}, {20, 15, 45}}, i / 47.0));
  return p;
}

// Inside the polygon (even-odd rule), for a pixel centre.
bool inside(const std::vector<std::pair<double, double>>& poly, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    auto [xi, yi] = poly[i];
    auto [xj, yj] = poly[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// The mountain ridge's height (as a fraction of the picture height, 0 at
// the top) at u; above the horizon only on the left half.
double ridge(double u) {
  struct Peak {
    double u, v, half_width;
  };
  double top = 1.0;
  for (Peak p : {Peak{0.10, 0.22, 0.20}, Peak{0.30, 0.36, 0.16}, Peak{0.46, 0.50, 0.12}}) {
    double d = std::abs(u - p.u) / p.half_width;
    if (d < 1.0) top = std::min(top, p.v + (0.60 - p.v) * d);
  }
  return top;
}

}  // namespace

Image sunset(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.palette = sunset_palette();
  image.pixels.assign(static_cast<std::size_t>(width) * height, kBlack);
  const double w = width, h = height;
  const double horizon = 0.60;
  const double sun_u = 0.72, sun_v = 0.47, sun_r = 0.19 * h;  // radius in pixels

  // The boat: hull, mast and a sail leaning toward the bow.
  const std::vector<std::pair<double, double>> hull = {
      {0.27, 0.74}, {0.50, 0.74}, {0.46, 0.80}, {0.30, 0.80}};
  const std::vector<std::pair<double, double>> sail = {{0.385, 0.44}, {0.385, 0.72}, {0.49, 0.72}};
  const std::vector<std::pair<double, double>> jib = {{0.375, 0.50}, {0.375, 0.72}, {0.30, 0.72}};
  auto scaled = [&](std::vector<std::pair<double, double>> poly) {
    for (auto& [x, y] : poly) {
      x *= w;
      y *= h;
    }
    return poly;
  };
  const auto hull_px = scaled(hull), sail_px = scaled(sail), jib_px = scaled(jib);

  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double u = px / w, v = py / h;
      int c;
      if (v < horizon) {
        c = kSky + std::min(63, static_cast<int>(v / horizon * 64.0));
        double dx = px - sun_u * w, dy = py - sun_v * h;
        double d = std::sqrt(dx * dx + dy * dy);
        if (d < sun_r) c = kSun + std::min(47, static_cast<int>(d / sun_r * 48.0));
        // Two birds: small dark chevrons.
        for (auto [bu, bv, size] : {std::array<double, 3>{0.52, 0.14, 0.035}, {0.60, 0.20, 0.025}}) {
          double bx = (px - bu * w) / (size * w), by = (py - bv * h) / (size * w);
          if (std::abs(bx) < 1.0 && std::abs(by - 0.5 * std::abs(bx)) < 0.12) c = kBird;
        }
        double top = ridge(u);
        if (v >= top) {
          // Lit on the left of each slope, in shadow further down.
          double shade = (v - top) / (horizon - top + 1e-9);
          c = kMountain + std::min(47, static_cast<int>((0.25 + 0.75 * shade) * 48.0));
          if (v < top + 0.035 && top < 0.40) c = kSnow;
        }
      } else {
        double depth = (v - horizon) / (1.0 - horizon);
        c = kSea + std::min(63, static_cast<int>(depth * 64.0));
        // Waves: lighter dashes that grow toward the viewer.
        double wave = std::sin(px / w * 40.0 + std::floor(py / (2.0 + depth * 6.0)) * 1.7);
        if (wave > 0.75) c = std::max(kSea, c - 10);
        // The sun's path on the water: broken golden stripes under the sun.
        double half = sun_r * (0.35 + depth * 0.9);
        if (std::abs(px - sun_u * w) < half && wave < 0.2 &&
            static_cast<int>(py / (1.5 + depth * 4.0)) % 2 == 0)
          c = kGlitter + std::min(15, static_cast<int>(depth * 16.0));
      }
      if (inside(sail_px, px, py)) c = (v > 0.60 && v < 0.65) ? kSailRed : kWhite;
      if (inside(jib_px, px, py)) c = kSailRed;
      if (std::abs(px - 0.38 * w) < std::max(1.0, 0.006 * w) && v > 0.42 && v < 0.75) c = kMast;
      if (inside(hull_px, px, py)) c = v < 0.755 ? kHullLight : kHull;
      image.pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(c);
    }
  }
  return image;
}

Image sample_pcx_image() { return sunset(320, 200); }
Image sample_tga_image() { return sunset(256, 256); }

}  // namespace samples

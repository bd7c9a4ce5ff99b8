#include "tools/brew/brew.h"

#include <cmath>
#include <numbers>
#include <random>

#include "programs/plasma/plasma.h"

namespace brew {

namespace {
using plasma::kColourEntries;
using plasma::kFrameCount;
using plasma::kMapRows;
using plasma::kMapStride;

constexpr double kTau = 2 * std::numbers::pi;
// Window corners range over columns 0..272 and rows 0..100 of the map.
constexpr int kCornerColumns = kMapStride - plasma::kPictureWidth;  // 272
constexpr int kCornerRows = kMapRows - plasma::kPictureRows;        // 100

// Uniform numbers from the seed, the same on every platform (the standard
// distributions are not specified bit for bit; the engine is).
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : engine_(seed) {}
  double unit() { return static_cast<double>(engine_() >> 8) / double(1 << 24); }
  double between(double low, double high) { return low + (high - low) * unit(); }
  int whole(int low, int high) { return low + static_cast<int>(unit() * (high - low + 1)); }

 private:
  std::mt19937 engine_;
};

void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Four sine fields: across, down, diagonal and round a centre. Bytes 1..127.
void brew_map(Dice& dice, std::uint8_t* map) {
  double across = dice.between(90, 200), down = dice.between(70, 160);
  double diagonal = dice.between(120, 260), round = dice.between(60, 140);
  double cx = dice.between(100, 412), cy = dice.between(60, 240);
  double p[4];
  for (double& phase : p) phase = dice.between(0, kTau);
  for (int y = 0; y < kMapRows; ++y) {
    for (int x = 0; x < kMapStride; ++x) {
      double r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      double s = std::sin(x * kTau / across + p[0]) + std::sin(y * kTau / down + p[1]) +
                 std::sin((x + y) * kTau / diagonal + p[2]) + std::sin(r * kTau / round + p[3]);
      map[kMapStride * y + x] = static_cast<std::uint8_t>(1 + std::lround((s + 4) / 8 * 126));
    }
  }
}

// A smooth closed path over the frames: a whole number of turns per run of
// 10000 frames, so frame 9999 leads smoothly into frame 0.
struct Path {
  int turns_x, turns_y;
  double phase_x, phase_y;
  int corner(double turns, double phase, int frame, int range) const {
    double t = turns * kTau * frame / kFrameCount + phase;
    return static_cast<int>(std::lround(range / 2.0 * (1 + std::sin(t))));
  }
  std::uint16_t start(int frame) const {
    int x = corner(turns_x, phase_x, frame, kCornerColumns);
    int y = corner(turns_y, phase_y, frame, kCornerRows);
    return static_cast<std::uint16_t>(kMapStride * y + x);
  }
};

Path brew_path(Dice& dice) {
  return {dice.whole(10, 18), dice.whole(7, 13), dice.between(0, kTau), dice.between(0, kTau)};
}

void brew_windows(Dice& dice, std::uint8_t* records) {
  Path first = brew_path(dice), second = brew_path(dice);
  for (int f = 0; f < kFrameCount; ++f) {
    std::uint16_t a = first.start(f);
    // The second window starts at A + B + 4.
    auto b = static_cast<std::uint16_t>(second.start(f) - a - 4);
    put16(records + 4 * f, a);
    put16(records + 4 * f + 2, b);
  }
}

// Each channel cycles with a period that divides both 10240 (where the
// sequence wraps) and 10000 (where the animation starts again), so the
// colours stay smooth across both seams.
void brew_colours(Dice& dice, std::uint8_t* colours) {
  constexpr int kPeriods[] = {80, 40, 80};
  double phase[3];
  for (double& p : phase) p = dice.between(0, kTau);
  for (int k = 0; k < kColourEntries; ++k)
    for (int c = 0; c < 3; ++c) {
      double s = std::sin(k * kTau / kPeriods[c] + phase[c]);
      colours[3 * k + c] = static_cast<std::uint8_t>(std::lround(31.5 * (1 + s)));
    }
}
}  // namespace

std::vector<std::uint8_t> brew_plasma_data(std::uint32_t seed) {
  std::vector<std::uint8_t> data(plasma::kFileBytes);
  Dice dice(seed);
  brew_map(dice, data.data());
  brew_windows(dice, data.data() + plasma::kMapBytes);
  brew_colours(dice, data.data() + plasma::kMapBytes + plasma::kWindowBytes);
  return data;
}

}  // namespace brew

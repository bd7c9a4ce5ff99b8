// Every form of the line squeeze against the stated one, for every pair of
// margins a row or a column can have and for lines the tables do not cover.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "programs/wobbler1/squeeze.h"
#include "support/cpu.h"

namespace {

using Squeeze = void (*)(const std::uint8_t*, std::uint8_t*, std::ptrdiff_t, int, int, int);

std::vector<std::pair<const char*, Squeeze>> fast_forms() {
  std::vector<std::pair<const char*, Squeeze>> forms{{"chosen", wobbler1::squeeze_line},
                                                     {"portable", wobbler1::squeeze_line_portable}};
  if (support::cpu_has_avx2()) forms.emplace_back("avx2", wobbler1::squeeze_line_avx2);
  return forms;
}

// A 320 x 200 source of scattered bytes, and a target with a guard row above
// and below, so a sample from the wrong place or a byte written outside its
// line shows.
struct Buffers {
  std::vector<std::uint8_t> source = std::vector<std::uint8_t>(64000);
  std::vector<std::uint8_t> target = std::vector<std::uint8_t>(64000 + 2 * 320);
  Buffers() {
    for (int i = 0; i < 64000; ++i)
      source[i] = static_cast<std::uint8_t>((i % 320) * 31 ^ (i / 320) * 113 ^ (i * 7 / 320));
  }
  std::uint8_t* screen() { return target.data() + 320; }
};

struct Line {
  const char* what;
  int length;
  std::ptrdiff_t stride;
  int index;  // the row or column
};

void expect_forms_agree(const Line& line, int first, int second) {
  static Buffers expected, actual;
  const std::ptrdiff_t start = line.stride == 1 ? line.index * 320 : line.index;
  std::memset(expected.target.data(), 0xEE, expected.target.size());
  wobbler1::squeeze_line_reference(expected.source.data() + start, expected.screen() + start,
                                   line.stride, line.length, first, second);
  for (const auto& [name, form] : fast_forms()) {
    std::memset(actual.target.data(), 0xEE, actual.target.size());
    form(actual.source.data() + start, actual.screen() + start, line.stride, line.length, first,
         second);
    ASSERT_EQ(actual.target, expected.target)
        << name << ", " << line.what << ", margins " << first << " and " << second;
  }
}

const Line kRow{"row 199", 320, 1, 199};
const Line kFirstRow{"row 0", 320, 1, 0};
const Line kColumn{"column 319", 200, 320, 319};
const Line kFirstColumn{"column 0", 200, 320, 0};
const Line kTurnedColumn{"a column on its side", 200, 1, 199};

TEST(SqueezeLine, EveryFormSqueezesEveryPairOfMargins) {
  for (const Line& line : {kRow, kFirstRow, kColumn, kFirstColumn, kTurnedColumn})
    for (int first = 0; first <= 40; ++first)
      for (int second = 0; second <= 40; ++second) expect_forms_agree(line, first, second);
}

// Counts outside what margins of 0..40 give are stepped as stated.
TEST(SqueezeLine, EveryFormSqueezesLinesBeyondTheTables) {
  for (const Line& line : {kRow, kColumn, kTurnedColumn})
    for (const auto& [first, second] : {std::pair{0, 81}, {81, 0}, {60, 60}, {41, 40}, {0, 150},
                                       {100, 99}, {line.length - 1, 0}, {0, line.length}})
      expect_forms_agree(line, first, second);
}

// The column pass all at once, in every form, against each column stepped
// as stated.
using SqueezeColumns = void (*)(const std::uint8_t*, std::uint8_t*, const std::int16_t*,
                                const std::int16_t*);

std::vector<std::pair<const char*, SqueezeColumns>> column_pass_forms() {
  std::vector<std::pair<const char*, SqueezeColumns>> forms{
      {"chosen", wobbler1::squeeze_columns}, {"portable", wobbler1::squeeze_columns_portable}};
  if (support::cpu_has_avx2()) forms.emplace_back("avx2", wobbler1::squeeze_columns_avx2);
  return forms;
}

void expect_column_passes_agree(const std::int16_t* top, const std::int16_t* bottom,
                                const std::string& what) {
  static Buffers expected, actual;
  std::memset(expected.target.data(), 0xEE, expected.target.size());
  for (int x = 0; x < 320; ++x)
    wobbler1::squeeze_line_reference(expected.source.data() + x, expected.screen() + x, 320, 200,
                                     top[x], bottom[x]);
  for (const auto& [name, form] : column_pass_forms()) {
    std::memset(actual.target.data(), 0xEE, actual.target.size());
    form(actual.source.data(), actual.screen(), top, bottom);
    ASSERT_EQ(actual.target, expected.target) << name << ", " << what;
  }
}

// Over a few layouts every column meets every pair of margins 0..40
// somewhere (layout n gives column x the pair numbered 320 n + x), and each
// column sees the source's own column.
TEST(SqueezeColumns, EveryColumnAsStatedForEveryPairOfMargins) {
  constexpr int kPairs = 41 * 41;
  for (int layout = 0; layout * 320 < kPairs; ++layout) {
    std::int16_t top[320], bottom[320];
    for (int x = 0; x < 320; ++x) {
      const int pair = (layout * 320 + x) % kPairs;
      top[x] = static_cast<std::int16_t>(pair / 41);
      bottom[x] = static_cast<std::int16_t>(pair % 41);
    }
    expect_column_passes_agree(top, bottom, "layout " + std::to_string(layout));
  }
}

// A column whose margins the tables do not cover, among columns they do, in
// the first, a middle and the last band: it is stepped as stated and its
// neighbours are not disturbed.
TEST(SqueezeColumns, ColumnsBeyondTheTablesAmongOthers) {
  for (const auto& [first, second] : {std::pair{0, 81}, {81, 0}, {60, 60}, {41, 40}, {0, 150},
                                     {100, 99}, {199, 0}, {0, 200}})
    for (const int x : {0, 161, 319}) {
      std::int16_t top[320], bottom[320];
      for (int i = 0; i < 320; ++i) {
        top[i] = static_cast<std::int16_t>(i % 41);
        bottom[i] = static_cast<std::int16_t>(i * 7 % 41);
      }
      top[x] = static_cast<std::int16_t>(first);
      bottom[x] = static_cast<std::int16_t>(second);
      expect_column_passes_agree(top, bottom, "column " + std::to_string(x) + ", margins " +
                                                  std::to_string(first) + " and " +
                                                  std::to_string(second));
    }
}

}  // namespace

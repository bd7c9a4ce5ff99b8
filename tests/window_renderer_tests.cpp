#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hosts/window/gpu_presenter.h"
#include "hosts/window/surface_presenter.h"
#include "hosts/window/window_renderer.h"

namespace {

TEST(WindowRendererTest, PlanFollowsTheRequestAndTheDisplay) {
  struct Case {
    const char* request;  // MODE13_RENDERER; null when unset
    std::optional<bool> x_direct;
    bool try_gpu, forced, warns;
  };
  const Case cases[] = {
      {nullptr, std::nullopt, true, false, false},  // Wayland: only a try tells
      {nullptr, true, true, false, false},
      {nullptr, false, false, false, false},  // Xvfb, or a display over the network
      {"", false, false, false, false},
      {"auto", true, true, false, false},
      {"surface", true, false, true, false},
      {"gpu", false, true, true, false},  // forced, even where GL is software
      {"GPU", true, true, false, true},   // not a value we know: as for auto, with a line
      {"opengl", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request ? c.request : "(unset)") + " direct " +
                 (c.x_direct ? (*c.x_direct ? "yes" : "no") : "unknown"));
    window::RendererPlan plan = window::plan_renderer(c.request, c.x_direct);
    EXPECT_EQ(plan.try_gpu, c.try_gpu);
    EXPECT_EQ(plan.forced, c.forced);
    EXPECT_EQ(!plan.warning.empty(), c.warns) << plan.warning;
    if (!plan.try_gpu) {
      EXPECT_FALSE(plan.why_surface.empty());
    }
  }
}

TEST(WindowRendererTest, SoftwareGlRenderersAreKnownByName) {
  struct Case {
    const char* name;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Google SwiftShader", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"SVGA3D; build: RELEASE;  LLVM;", false},
      {"virgl (NVIDIA GeForce GTX 1080)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(window::is_software_gl_renderer(c.name), c.software) << c.name;
}

TEST(WindowRendererTest, TheRendererLineOnlyWhenAskedFor) {
  EXPECT_FALSE(window::renderer_line_wanted(nullptr));
  EXPECT_FALSE(window::renderer_line_wanted(""));
  EXPECT_FALSE(window::renderer_line_wanted("0"));
  EXPECT_TRUE(window::renderer_line_wanted("1"));
  EXPECT_TRUE(window::renderer_line_wanted("yes"));
}

// The whole window surface goes to the server when the 4:3 picture covers at
// least three quarters of it or the window is full screen; a window mostly
// bars sends the picture alone.
TEST(WindowRendererTest, WholeSurfaceWhereThePictureCoversMostOfTheWindow) {
  struct Case {
    int width, height;
    bool fullscreen, whole;
  };
  const Case cases[] = {
      {960, 720, false, true},     // the picture is the window
      {1920, 1080, false, true},   // 16:9: exactly three quarters
      {1920, 1200, false, true},   // 16:10
      {1921, 1080, false, false},  // just under three quarters
      {2560, 1080, false, false},  // 21:9, a window mostly bars
      {2560, 1080, true, true},    // the same full screen
      {960, 1500, false, false},   // tall: bars above and below
      {0, 0, false, true},         // nothing to cover
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.fullscreen ? " full" : ""));
    EXPECT_EQ(window::sends_whole_surface(display::FrameScaler::fit(c.width, c.height), c.width, c.height, c.fullscreen),
              c.whole);
  }
}

}  // namespace

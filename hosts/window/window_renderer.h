#pragma once
// Which way the window draws, chosen when it first opens:
//
//  - gpu: SDL's renderer scales a 320x200 texture on the GPU, where there is
//    a hardware one;
//  - surface: our own scaler writes SDL's window surface. Always there, and
//    cheaper where the only GL is a software one, as on a virtual X server
//    (Xvfb) or a display over the network.
//
// MODE13_RENDERER=surface or gpu forces one (gpu then takes even a software
// GL); auto, empty or unset chooses. MODE13_SHOW_RENDERER=1 has the window
// say on standard error which one a run uses.

#include <optional>
#include <string>

namespace window {

struct RendererPlan {
  bool try_gpu = false;
  bool forced = false;        // by MODE13_RENDERER
  std::string why_surface;    // when the surface is chosen without trying the GPU
  std::string warning;        // a line for standard error: a value we do not know
};

// From MODE13_RENDERER's value (null when unset) and, on X11, whether the
// server offers direct rendering (nullopt elsewhere: only a try tells).
RendererPlan plan_renderer(const char* request, std::optional<bool> x_direct_rendering);

// Whether the X server on display can give a client direct rendering (the
// DRI3 or DRI2 extension, or NVIDIA's GLX); false too when it cannot be
// reached.
bool x_server_offers_direct_rendering(const char* display);

// Whether MODE13_SHOW_RENDERER asks for the line that names the renderer.
bool renderer_line_wanted(const char* value);

}  // namespace window

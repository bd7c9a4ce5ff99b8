/*
 * Settles whether the GPU is worth trying, from a requested value and what the X server offers; a
 * forced request wins before the X answer is looked at.
 */
#include "hosts/window/window_renderer.h"

#include <X11/Xlib.h>

#include <string_view>

namespace window {

RendererPlan plan_renderer(const char* request, std::optional<bool> x_direct_rendering) {
  RendererPlan plan;
  std::string_view value = request ? request : "";
  if (value == "surface") {
    plan.forced = true;
    plan.why_surface = "MODE13_RENDERER=surface";
    return plan;
  }
  if (value == "gpu") {
    plan.forced = true;
    plan.try_gpu = true;
    return plan;
  }
  // An unknown value such as "fast" only sets the warning and falls through to the automatic
  // choice, with forced still false.
  if (!value.empty() && value != "auto")
    plan.warning = "MODE13_RENDERER=" + std::string(value) +
                   " is neither surface, gpu nor auto; choosing as for auto";
  // An empty optional does not equal false, so only a definite no picks the surface here; nullopt
  // goes on to try the GPU.
  if (x_direct_rendering == false) {
    plan.why_surface = "the X server offers no direct rendering, so any GL there is software";
    return plan;
  }
  plan.try_gpu = true;
  return plan;
}

bool x_server_offers_direct_rendering(const char* display) {
  Display* x = XOpenDisplay(display);
  if (!x) return false;
  int opcode = 0, event = 0, error = 0;
  bool direct = false;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"})
    direct = direct || XQueryExtension(x, extension, &opcode, &event, &error);
  XCloseDisplay(x);
  return direct;
}

bool renderer_line_wanted(const char* value) {
  std::string_view v = value ? value : "";
  return !v.empty() && v != "0";
}

}  // namespace window

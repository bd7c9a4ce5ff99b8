#pragma once
// The launcher's effects in one window: it opens with the first effect and
// stays, titled "mode13 - NAME" for each, until the launcher ends. Each
// effect runs on a machine powered on afresh, with real-time ticks, the
// screenshot and recording hotkeys, and the signals caught throughout.

#include <memory>
#include <string>

#include "hosts/effect_runner.h"
#include "hosts/window/window_backend.h"

namespace window {

class WindowEffects : public hosts::EffectRunner {
 public:
  // name begins the failure lines; screenshots go into pictures and
  // recordings into videos (each made at its first file if it is not there
  // yet), named after the effect on screen. options: full
  // screen, or another's window to draw into.
  WindowEffects(const std::string& name, const std::string& pictures, const std::string& videos,
                WindowOptions options);
  hosts::EffectEnd run(const hosts::EffectRun& effect) override;

 private:
  std::string name_;
  std::unique_ptr<WindowBackend> window_;
};

}  // namespace window

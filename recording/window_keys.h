#pragma once
// The window's own keys, in one table: the window matches presses against
// it, and `mode13 --help`, the programs' manual pages, docs/usage.md and the
// window's tests all say what it says, so they cannot part. Each key is one
// that reaches a window on X11 and on the common Wayland compositors:
// Ctrl+Alt+Fn is the display server's (it switches to a text console), so
// recording is advertised on Ctrl+Shift+F5, and Ctrl+Alt+F5 is only taken
// where a desktop happens to pass it on.

#include <span>
#include <string>
#include <string_view>

namespace recording {

enum class WindowKeyAction { full_screen, screenshot, record };
enum class WindowKeyBase { enter, f5 };

struct WindowKey {
  std::string_view name;  // as people type it: "Ctrl+Shift+F5"
  WindowKeyBase base;
  bool ctrl, alt, shift;  // the modifiers it needs
  WindowKeyAction action;
  std::string_view does;  // "starts and stops a recording"
  bool advertised;        // said in the help and the manual pages
};

// Every key the window takes for itself, advertised ones first.
std::span<const WindowKey> window_keys();

// The key a press of base with these modifiers held is, or nullptr: the
// entry whose modifiers are all held and that needs the most of them
// (Ctrl+Shift+F5 over Ctrl+F5). Other modifiers held (Caps Lock) do not matter.
const WindowKey* find_window_key(WindowKeyBase base, bool ctrl, bool alt, bool shift);

// The advertised keys in one sentence: "Alt+Enter toggles full screen;
// Ctrl+F5 takes a screenshot; Ctrl+Shift+F5 starts and stops a recording."
std::string window_keys_sentence();

}  // namespace recording

#include "hosts/window/window_keymap.h"

#include "machine/key_places.h"

namespace window {

// SDL numbers its scancodes by USB usage, which the key table goes by.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_ESCAPE == 41 && SDL_SCANCODE_PAUSE == 72 &&
              SDL_SCANCODE_KP_ENTER == 88 && SDL_SCANCODE_RALT == 230);

pc::Modifiers modifiers_from(Uint16 sdl_mod) {
  pc::Modifiers m;
  m.shift = (sdl_mod & KMOD_SHIFT) != 0;
  m.ctrl = (sdl_mod & KMOD_CTRL) != 0;
  m.alt = (sdl_mod & KMOD_ALT) != 0;
  m.caps_lock = (sdl_mod & KMOD_CAPS) != 0;
  return m;
}

std::optional<pc::InputEvent> pc_key_event(SDL_Scancode scancode, Uint16 sdl_mod, bool pressed) {
  return pc::key_event_at(pc::key_place_for_usb_usage(scancode), modifiers_from(sdl_mod), pressed);
}

}  // namespace window

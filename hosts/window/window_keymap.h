#pragma once
// What the PC sees for a key pressed in the window: SDL's scancodes (the
// key's place on the keyboard, whatever the host layout) looked up in the
// hosts' one key table (machine/key_places.h).

#include <SDL.h>

#include <optional>

#include "machine/input_event.h"
#include "machine/pc_keys.h"

namespace window {

pc::Modifiers modifiers_from(Uint16 sdl_mod);

// A press (or its auto-repeat) or a release as the keyboard controller and
// the BIOS see it; nullopt when the PC would see nothing.
std::optional<pc::InputEvent> pc_key_event(SDL_Scancode scancode, Uint16 sdl_mod, bool pressed);

}  // namespace window

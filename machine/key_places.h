#pragma once
// The one key table of the hosts: where a key sits on the keyboard, named
// the two ways hosts name places (whatever the user's layout), and the key
// of the US PC keyboard (machine/pc_keys.h) at that place.
//
// - usb_usage: the USB HID keyboard usage, which is what SDL's scancodes
//   number (SDL_SCANCODE_A is 4); the window looks keys up by it.
// - web_code: the browser's KeyboardEvent.code ("KeyA", "ArrowUp"); the
//   web page looks keys up by it.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "machine/input_event.h"
#include "machine/pc_keys.h"

namespace pc {

struct KeyPlace {
  std::uint16_t usb_usage;
  std::string_view web_code;
  // A key of the PC key table, or kPauseKey: with Ctrl it is Ctrl-Break.
  std::string_view pc_name;
};

inline constexpr std::string_view kPauseKey = "pause";

std::span<const KeyPlace> all_key_places();
// The place of that usage or code, or null where a PC keyboard has no key we model.
const KeyPlace* key_place_for_usb_usage(int usage);
const KeyPlace* key_place_for_web_code(std::string_view code);
// The PC key at the place; null for Pause.
const PcKey* pc_key_at(const KeyPlace& place);

// A press (or its auto-repeat) or a release at the place, as the keyboard
// controller and the BIOS see it; nullopt when the PC would see nothing.
std::optional<InputEvent> key_event_at(const KeyPlace* place, Modifiers mods, bool pressed);

}  // namespace pc

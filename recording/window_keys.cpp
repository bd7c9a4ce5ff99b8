/*
 * Keeps the window's hotkeys in one table, which both the lookup of a pressed key and the sentence
 * describing the keys read.
 */
#include "recording/window_keys.h"

namespace recording {

namespace {
constexpr WindowKey kKeys[] = {
    {"Alt+Enter", WindowKeyBase::enter, false, true, false, WindowKeyAction::full_screen, "toggles full screen", true},
    {"Ctrl+F5", WindowKeyBase::f5, true, false, false, WindowKeyAction::screenshot, "takes a screenshot", true},
    {"Ctrl+Shift+F5", WindowKeyBase::f5, true, false, true, WindowKeyAction::record,
     "starts and stops a recording", true},
    // Only where the display server passes it on (most keep it for consoles).
    {"Ctrl+Alt+F5", WindowKeyBase::f5, true, true, false, WindowKeyAction::record, "starts and stops a recording",
     false},
};
}  // namespace

std::span<const WindowKey> window_keys() { return kKeys; }

// Extra modifiers held do not prevent a match; the entry needing the most wins. Ctrl+Shift+F5 fits
// Ctrl+F5 (count 1) and its own entry (count 2), so it records. Null when nothing fits.
const WindowKey* find_window_key(WindowKeyBase base, bool ctrl, bool alt, bool shift) {
  const WindowKey* best = nullptr;
  int best_count = -1;
  for (const WindowKey& k : kKeys) {
    if (k.base != base || (k.ctrl && !ctrl) || (k.alt && !alt) || (k.shift && !shift)) continue;
    const int count = k.ctrl + k.alt + k.shift;
    // Strictly greater: on a tie the earlier entry in the table stays.
    if (count > best_count) best = &k, best_count = count;
  }
  return best;
}

std::string window_keys_sentence() {
  std::string sentence;
  for (const WindowKey& k : kKeys) {
    if (!k.advertised) continue;
    if (!sentence.empty()) sentence += "; ";
    sentence += std::string(k.name) + " " + std::string(k.does);
  }
  return sentence + ".";
}

}  // namespace recording

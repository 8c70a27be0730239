// The us keyboard layout, compiled by xkbcommon, as the input clients of the
// Wayland tests type on it: key names become the keys that make them.
#pragma once

#include <string>
#include <vector>

#include <xkbcommon/xkbcommon.h>

// A key to press: its xkb keycode, and whether it needs Shift held.
struct KeyStroke {
  xkb_keycode_t code;
  bool shifted;
};

// xkb keycodes are evdev codes plus 8.
constexpr xkb_keycode_t kEvdevOffset = 8;

class UsKeymap {
 public:
  // Compiles the layout; throws std::runtime_error when xkb-data is missing.
  UsKeymap();
  ~UsKeymap();
  UsKeymap(const UsKeymap&) = delete;
  UsKeymap& operator=(const UsKeymap&) = delete;

  // The keys of "mod+...+key" in the order they go down: "shift+r" ->
  // Shift_L, r; "A" -> Shift_L, a. Key names are xkb keysym names, and the
  // short modifier names of xdotool (shift, ctrl, alt, super). Throws
  // std::runtime_error for a name no key of the layout gives.
  std::vector<KeyStroke> Parse(const std::string& chord) const;

  xkb_keymap* Keymap() const { return keymap_; }

 private:
  static xkb_keysym_t Keysym_Named(const std::string& name);
  KeyStroke Find(xkb_keysym_t sym) const;

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
};

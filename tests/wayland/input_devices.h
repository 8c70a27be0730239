// The pointer and keyboard that an input client of the Wayland tests adds
// to a compositor's seat, whatever protocol carries them, and the command
// loop that drives them from standard input.
#pragma once

#include <cstdint>

#include <wayland-client.h>

#include "us_keymap.h"

class InputDevices {
 public:
  virtual ~InputDevices() = default;
  // The pointer to (x, y) of an area of width x height that stands for the
  // whole output layout; 0 <= x < width, 0 <= y < height.
  virtual void Move(uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;
  // Mouse button `evdev_code` (BTN_LEFT 0x110, ...) pressed or released.
  virtual void Button(uint32_t evdev_code, bool pressed) = 0;
  // One key of the us layout pressed or released.
  virtual void Key(xkb_keycode_t code, bool pressed) = 0;
};

// Reads commands, one per line, from standard input until its end and
// carries each out on `devices`, answering "ok" once the compositor has
// handled it (after a round trip), or "error: ..." for a bad command:
//   move X Y WIDTH HEIGHT   pointer to (X, Y) of an area of WIDTH x HEIGHT
//                           that stands for the whole output layout
//   press N / release N     mouse button N (1 left, 2 middle, 3 right)
//   key NAME                press and release: NAME is an xkb keysym name,
//                           with modifiers before it, as in "shift+r"
//   keydown NAME / keyup NAME   only the press or only the release
// Returns 0 at the end of the input, 1 when the connection broke.
int Serve_Input_Commands(wl_display* display, InputDevices& devices, const UsKeymap& keymap);

/*
 * Reads commands from standard input line by line, turns them into calls on an InputDevices and
 * answers on standard output. A bad command gets an "error: " reply and the loop goes on, while a
 * broken connection ends it with status 1. "ok" is sent only after a roundtrip, so the compositor
 * has handled the command's requests by then.
 */
#include "input_devices.h"

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Evdev codes of the mouse buttons (linux/input-event-codes.h).
constexpr uint32_t kButtonLeft = 0x110;
constexpr uint32_t kButtonRight = 0x111;
constexpr uint32_t kButtonMiddle = 0x112;

// Evdev numbers right before middle, so the codes can't be computed by adding to the left one: 2
// gives 0x112 and 3 gives 0x111.
uint32_t Evdev_Button(int number) {
  switch (number) {
    case 1:
      return kButtonLeft;
    case 2:
      return kButtonMiddle;
    case 3:
      return kButtonRight;
    default:
      throw std::runtime_error("no mouse button " + std::to_string(number));
  }
}

// Presses (down) or releases the keys of "mod+...+key", modifiers first on
// the way down and last on the way up.
void Chord(InputDevices& devices, const UsKeymap& keymap, const std::string& chord, bool down) {
  const std::vector<KeyStroke> strokes = keymap.Parse(chord);
  if (down) {
    for (const KeyStroke& stroke : strokes) devices.Key(stroke.code, true);
  } else {
    for (auto it = strokes.rbegin(); it != strokes.rend(); ++it) devices.Key(it->code, false);
  }
}

void Execute(const std::string& line, InputDevices& devices, const UsKeymap& keymap) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  if (command == "move") {
    long x = -1, y = -1, width = 0, height = 0;
    words >> x >> y >> width >> height;
    // Checked while still signed, so a negative value can't wrap in the casts below. A zero width
    // or height fails too, since no position fits in it.
    if (!words || x < 0 || y < 0 || x >= width || y >= height)
      throw std::runtime_error("move needs X Y WIDTH HEIGHT with X, Y inside the area");
    devices.Move(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
                 static_cast<uint32_t>(height));
  } else if (command == "press" || command == "release") {
    int number = 0;
    // A missing or unreadable number leaves 0, which Evdev_Button rejects.
    words >> number;
    devices.Button(Evdev_Button(number), command == "press");
  } else if (command == "key" || command == "keydown" || command == "keyup") {
    std::string chord;
    words >> chord;
    // "key" passes both tests, so it presses the chord and then releases it.
    if (command != "keyup") Chord(devices, keymap, chord, true);
    if (command != "keydown") Chord(devices, keymap, chord, false);
  } else {
    throw std::runtime_error("unknown command '" + command + "'");
  }
}

}  // namespace

int Serve_Input_Commands(wl_display* display, InputDevices& devices, const UsKeymap& keymap) {
  std::string line;
  while (std::getline(std::cin, line)) {
    // Blank lines get no reply, so a caller must not wait for one.
    if (line.empty()) continue;
    try {
      Execute(line, devices, keymap);
    } catch (const std::exception& error) {
      std::cout << "error: " << error.what() << std::endl;
      continue;
    }
    if (wl_display_roundtrip(display) < 0) {
      std::cout << "error: the connection to the compositor broke" << std::endl;
      return 1;
    }
    std::cout << "ok" << std::endl;
  }
  return 0;
}

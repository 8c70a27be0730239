// A Wayland client that gives a compositor's seat one pointer and one
// keyboard of its own and moves, clicks and types on them as told on its
// standard input. The gui tests' Wayland harness (tests/harness/sway.py)
// drives the editor through it, as xdotool does on X11.
//
// It uses two protocols that wlroots compositors (sway) offer for this:
// zwlr_virtual_pointer_v1 and zwp_virtual_keyboard_v1. The keyboard is
// given a full us keymap before its first key and is kept for the whole run:
// a keyboard that leaves the seat while another stays makes FLTK 1.4.5's
// Wayland client crash.
//
// Commands, one per line; each is answered with "ok" once the compositor
// has handled it (after a round trip), or with "error: ..." :
//   move X Y WIDTH HEIGHT   pointer to (X, Y) of an area of WIDTH x HEIGHT
//                           that stands for the whole output layout
//   press N / release N     mouse button N (1 left, 2 middle, 3 right)
//   key NAME                press and release: NAME is an xkb keysym name,
//                           with modifiers before it, as in "shift+r"
//   keydown NAME / keyup NAME   only the press or only the release
//
// Exit status: 0 at the end of its input, 1 when the compositor lacks a
// protocol or the connection fails.
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual_keyboard_unstable_v1.h"
#include "wlr_virtual_pointer_unstable_v1.h"

namespace {

// Evdev codes of the mouse buttons (linux/input-event-codes.h).
constexpr uint32_t kButtonLeft = 0x110;
constexpr uint32_t kButtonRight = 0x111;
constexpr uint32_t kButtonMiddle = 0x112;
// xkb keycodes are evdev codes plus 8.
constexpr uint32_t kEvdevOffset = 8;

struct Globals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
};

void On_Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  Globals* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    globals->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}

void On_Global_Remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {On_Global, On_Global_Remove};

// Milliseconds on a monotonic clock: the time stamp of every event.
uint32_t Now_Ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// A key to press: its xkb keycode, and whether it needs Shift held.
struct KeyStroke {
  xkb_keycode_t code;
  bool shifted;
};

// The us keymap, the state of its modifiers, and the virtual keyboard that
// carries both to the compositor.
class Keyboard {
 public:
  Keyboard(zwp_virtual_keyboard_manager_v1* manager, wl_seat* seat) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names us = {"evdev", "pc105", "us", "", ""};
    keymap_ =
        context_ ? xkb_keymap_new_from_names(context_, &us, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!keymap_) throw std::runtime_error("cannot compile the us keymap (xkb-data missing?)");
    state_ = xkb_state_new(keymap_);
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    Send_Keymap();
  }

  ~Keyboard() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
  }

  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Presses (down) or releases the keys of "mod+...+key", modifiers first
  // on the way down and last on the way up.
  void Chord(const std::string& chord, bool down) {
    std::vector<KeyStroke> strokes = Parse(chord);
    if (down) {
      for (const KeyStroke& stroke : strokes) Send(stroke.code, true);
    } else {
      for (auto it = strokes.rbegin(); it != strokes.rend(); ++it) Send(it->code, false);
    }
  }

 private:
  // The keymap travels as a sealed memory file holding its text and the final NUL.
  void Send_Keymap() {
    char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = std::strlen(text) + 1;
    int fd = memfd_create("us-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    if (!written) throw std::runtime_error("cannot write the keymap to a memory file");
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(size));
    close(fd);
  }

  // The key, then a modifiers update when the key changed them, as a real
  // keyboard reports Shift.
  void Send(xkb_keycode_t code, bool down) {
    zwp_virtual_keyboard_v1_key(
        keyboard_, Now_Ms(), code - kEvdevOffset,
        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    if (xkb_state_update_key(state_, code, down ? XKB_KEY_DOWN : XKB_KEY_UP) != 0) {
      zwp_virtual_keyboard_v1_modifiers(
          keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
          xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    }
  }

  // "shift+r" -> Shift_L, r; "A" -> Shift_L, a. Short modifier names as
  // xdotool has them.
  std::vector<KeyStroke> Parse(const std::string& chord) {
    const KeyStroke shift = Find(XKB_KEY_Shift_L);
    std::vector<KeyStroke> strokes;
    std::stringstream parts(chord);
    std::string part;
    bool shift_held = false;
    while (std::getline(parts, part, '+')) {
      KeyStroke stroke = Find(Keysym_Named(part));
      if (stroke.shifted && !shift_held) strokes.push_back(shift);
      shift_held = shift_held || stroke.shifted || stroke.code == shift.code;
      strokes.push_back(stroke);
    }
    if (strokes.empty()) throw std::runtime_error("no key named");
    return strokes;
  }

  static xkb_keysym_t Keysym_Named(const std::string& name) {
    static const struct {
      const char* alias;
      xkb_keysym_t sym;
    } modifiers[] = {{"shift", XKB_KEY_Shift_L},
                     {"ctrl", XKB_KEY_Control_L},
                     {"control", XKB_KEY_Control_L},
                     {"alt", XKB_KEY_Alt_L},
                     {"super", XKB_KEY_Super_L}};
    for (const auto& modifier : modifiers) {
      if (name == modifier.alias) return modifier.sym;
    }
    xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (sym == XKB_KEY_NoSymbol)
      sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (sym == XKB_KEY_NoSymbol) throw std::runtime_error("unknown key name '" + name + "'");
    return sym;
  }

  // The first key giving `sym` at level 1 of the first layout, else at level
  // 2 (with Shift).
  KeyStroke Find(xkb_keysym_t sym) const {
    for (xkb_level_index_t level = 0; level < 2; ++level) {
      for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_);
           code <= xkb_keymap_max_keycode(keymap_); ++code) {
        const xkb_keysym_t* syms = nullptr;
        int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms);
        if (count == 1 && syms[0] == sym) return {code, level == 1};
      }
    }
    char name[64];
    xkb_keysym_get_name(sym, name, sizeof name);
    throw std::runtime_error(std::string("no key of the us layout gives ") + name);
  }

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
};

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

// Carries out one command line on the pointer or the keyboard.
void Execute(const std::string& line, zwlr_virtual_pointer_v1* pointer, Keyboard& keyboard) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  if (command == "move") {
    long x = -1, y = -1, width = 0, height = 0;
    words >> x >> y >> width >> height;
    if (!words || x < 0 || y < 0 || x >= width || y >= height)
      throw std::runtime_error("move needs X Y WIDTH HEIGHT with X, Y inside the area");
    zwlr_virtual_pointer_v1_motion_absolute(pointer, Now_Ms(), static_cast<uint32_t>(x),
                                            static_cast<uint32_t>(y), static_cast<uint32_t>(width),
                                            static_cast<uint32_t>(height));
    zwlr_virtual_pointer_v1_frame(pointer);
  } else if (command == "press" || command == "release") {
    int number = 0;
    words >> number;
    zwlr_virtual_pointer_v1_button(
        pointer, Now_Ms(), Evdev_Button(number),
        command == "press" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
  } else if (command == "key" || command == "keydown" || command == "keyup") {
    std::string chord;
    words >> chord;
    if (command != "keyup") keyboard.Chord(chord, true);
    if (command != "keydown") keyboard.Chord(chord, false);
  } else {
    throw std::runtime_error("unknown command '" + command + "'");
  }
}

// Answers each command once the compositor has seen it; a bad command is
// reported and the next one read.
int Serve(wl_display* display, zwlr_virtual_pointer_v1* pointer, Keyboard& keyboard) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    try {
      Execute(line, pointer, keyboard);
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

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::cerr << "virtual_input: cannot connect to the Wayland display (WAYLAND_DISPLAY)\n";
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  if (!globals.seat || !globals.pointers || !globals.keyboards) {
    std::cerr << "virtual_input: the compositor offers no seat, or not both of "
                 "zwlr_virtual_pointer_manager_v1 and zwp_virtual_keyboard_manager_v1\n";
    return 1;
  }
  int status = 1;
  try {
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
    Keyboard keyboard(globals.keyboards, globals.seat);
    if (wl_display_roundtrip(display) < 0)
      throw std::runtime_error("the compositor refused the devices");
    std::cout << "ready" << std::endl;
    status = Serve(display, pointer, keyboard);
  } catch (const std::exception& error) {
    std::cerr << "virtual_input: " << error.what() << "\n";
  }
  // The devices go with the connection, once the harness has ended the
  // programs under test.
  wl_display_disconnect(display);
  return status;
}

// A Wayland client that gives a wlroots compositor's seat (sway) one pointer
// and one keyboard of its own and moves, clicks and types on them as told on
// its standard input (the commands of input_devices.h). The gui tests' sway
// backend (tests/harness/sway.py) drives the editor through it, as xdotool
// does on X11.
//
// It uses two protocols that wlroots compositors offer for this:
// zwlr_virtual_pointer_v1 and zwp_virtual_keyboard_v1. The keyboard is
// given a full us keymap before its first key and is kept for the whole run:
// a keyboard that leaves the seat while another stays makes FLTK 1.4.5's
// Wayland client crash.
//
// Exit status: 0 at the end of its input, 1 when the compositor lacks a
// protocol or the connection fails.
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "input_devices.h"
#include "us_keymap.h"
#include "virtual_keyboard_unstable_v1.h"
#include "wlr_virtual_pointer_unstable_v1.h"

namespace {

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

// The virtual pointer and keyboard. The keyboard carries the keymap and the
// state of its modifiers to the compositor.
class VirtualDevices : public InputDevices {
 public:
  VirtualDevices(const Globals& globals, const UsKeymap& keymap) : keymap_(keymap) {
    pointer_ =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
    keyboard_ =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat);
    state_ = xkb_state_new(keymap.Keymap());
    Send_Keymap();
  }

  ~VirtualDevices() override { xkb_state_unref(state_); }

  VirtualDevices(const VirtualDevices&) = delete;
  VirtualDevices& operator=(const VirtualDevices&) = delete;

  void Move(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override {
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, Now_Ms(), x, y, width, height);
    zwlr_virtual_pointer_v1_frame(pointer_);
  }

  void Button(uint32_t evdev_code, bool pressed) override {
    zwlr_virtual_pointer_v1_button(
        pointer_, Now_Ms(), evdev_code,
        pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer_);
  }

  // The key, then a modifiers update when the key changed them, as a real
  // keyboard reports Shift.
  void Key(xkb_keycode_t code, bool pressed) override {
    zwp_virtual_keyboard_v1_key(
        keyboard_, Now_Ms(), code - kEvdevOffset,
        pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    if (xkb_state_update_key(state_, code, pressed ? XKB_KEY_DOWN : XKB_KEY_UP) != 0) {
      zwp_virtual_keyboard_v1_modifiers(
          keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
          xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    }
  }

 private:
  // The keymap travels as a sealed memory file holding its text and the final NUL.
  void Send_Keymap() {
    char* text = xkb_keymap_get_as_string(keymap_.Keymap(), XKB_KEYMAP_FORMAT_TEXT_V1);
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

  const UsKeymap& keymap_;
  xkb_state* state_ = nullptr;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
};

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
    UsKeymap keymap;
    VirtualDevices devices(globals, keymap);
    if (wl_display_roundtrip(display) < 0)
      throw std::runtime_error("the compositor refused the devices");
    std::cout << "ready" << std::endl;
    status = Serve_Input_Commands(display, devices, keymap);
  } catch (const std::exception& error) {
    std::cerr << "virtual_input: " << error.what() << "\n";
  }
  // The devices go with the connection, once the harness has ended the
  // programs under test.
  wl_display_disconnect(display);
  return status;
}

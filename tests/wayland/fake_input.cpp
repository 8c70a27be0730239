// A Wayland client that drives KWin's seat through its fake-input protocol
// (org_kde_kwin_fake_input, whose description ships in Debian's
// plasma-wayland-protocols), as told on its standard input (the commands of
// input_devices.h). The gui tests' KWin backend (tests/harness/kwin.py)
// drives the editor through it.
//
// KWin grants the protocol to any client when it runs with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1, as the tests start it. Absolute
// pointer positions are in KWin's logical coordinates: the client follows
// the output's size and scale to turn a point of the command's area into one.
//
// Exit status: 0 at the end of its input, 1 when KWin lacks the protocol or
// the connection fails.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include <wayland-client.h>

#include "fake-input.h"
#include "input_devices.h"
#include "us_keymap.h"

namespace {

// The output's size in pixels and its scale: the layout's logical size is
// their quotient (the tests give KWin one output, at an integer scale).
struct Output {
  int32_t width = 0;
  int32_t height = 0;
  int32_t scale = 1;
};

struct Globals {
  org_kde_kwin_fake_input* fake_input = nullptr;
  Output output;
  bool has_output = false;
};

void On_Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                 const char*, int32_t) {}

void On_Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if (flags & WL_OUTPUT_MODE_CURRENT) {
    Output* output = static_cast<Output*>(data);
    output->width = width;
    output->height = height;
  }
}

void On_Done(void*, wl_output*) {}

void On_Scale(void* data, wl_output*, int32_t scale) { static_cast<Output*>(data)->scale = scale; }

void On_Text(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {On_Geometry, On_Mode, On_Done,
                                            On_Scale,    On_Text, On_Text};

void On_Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
  Globals* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
    globals->fake_input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && !globals->has_output) {
    auto* output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(output, &kOutputListener, &globals->output);
    globals->has_output = true;
  }
}

void On_Global_Remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {On_Global, On_Global_Remove};

class FakeDevices : public InputDevices {
 public:
  FakeDevices(org_kde_kwin_fake_input* fake_input, const Output& output)
      : fake_input_(fake_input), output_(output) {
    org_kde_kwin_fake_input_authenticate(fake_input_, "bspline-tests",
                                         "drives the editor in its end-to-end tests");
  }

  void Move(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override {
    const double logical_width = static_cast<double>(output_.width) / output_.scale;
    const double logical_height = static_cast<double>(output_.height) / output_.scale;
    org_kde_kwin_fake_input_pointer_motion_absolute(
        fake_input_, wl_fixed_from_double(x * logical_width / width),
        wl_fixed_from_double(y * logical_height / height));
  }

  void Button(uint32_t evdev_code, bool pressed) override {
    org_kde_kwin_fake_input_button(
        fake_input_, evdev_code,
        pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  }

  void Key(xkb_keycode_t code, bool pressed) override {
    org_kde_kwin_fake_input_keyboard_key(
        fake_input_, code - kEvdevOffset,
        pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  }

 private:
  org_kde_kwin_fake_input* fake_input_;
  const Output& output_;
};

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::cerr << "fake_input: cannot connect to the Wayland display (WAYLAND_DISPLAY)\n";
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);  // the output's mode and scale
  if (!globals.fake_input || !globals.has_output || globals.output.width <= 0) {
    std::cerr << "fake_input: the compositor offers no org_kde_kwin_fake_input (version 4) "
                 "or no output\n";
    return 1;
  }
  int status = 1;
  try {
    UsKeymap keymap;
    FakeDevices devices(globals.fake_input, globals.output);
    if (wl_display_roundtrip(display) < 0)
      throw std::runtime_error("the compositor refused the fake input");
    std::cout << "ready" << std::endl;
    status = Serve_Input_Commands(display, devices, keymap);
  } catch (const std::exception& error) {
    std::cerr << "fake_input: " << error.what() << "\n";
  }
  wl_display_disconnect(display);
  return status;
}

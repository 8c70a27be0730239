/*
 * Turns a chord such as "shift+r" into key presses by looking each name up as a keysym, then
 * searching the compiled us keymap for a key that gives it. The constructor compiles the keymap
 * that these searches and Keymap() read, and bad names end in exceptions.
 */
#include "us_keymap.h"

#include <sstream>
#include <stdexcept>

UsKeymap::UsKeymap() {
  context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names us = {"evdev", "pc105", "us", "", ""};
  keymap_ =
      context_ ? xkb_keymap_new_from_names(context_, &us, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
  if (!keymap_) {
    // The destructor does not run when the constructor throws, so the context is released here.
    xkb_context_unref(context_);
    throw std::runtime_error("cannot compile the us keymap (xkb-data missing?)");
  }
}

UsKeymap::~UsKeymap() {
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

std::vector<KeyStroke> UsKeymap::Parse(const std::string& chord) const {
  const KeyStroke shift = Find(XKB_KEY_Shift_L);
  std::vector<KeyStroke> strokes;
  std::stringstream parts(chord);
  std::string part;
  bool shift_held = false;
  while (std::getline(parts, part, '+')) {
    KeyStroke stroke = Find(Keysym_Named(part));
    // Shift goes in once and counts as held for the rest of the chord: "A" and "shift+A" both give
    // Shift_L, a.
    if (stroke.shifted && !shift_held) strokes.push_back(shift);
    shift_held = shift_held || stroke.shifted || stroke.code == shift.code;
    strokes.push_back(stroke);
  }
  if (strokes.empty()) throw std::runtime_error("no key named");
  return strokes;
}

xkb_keysym_t UsKeymap::Keysym_Named(const std::string& name) {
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
  // The exact spelling goes first because "a" and "A" are different keysyms.
  if (sym == XKB_KEY_NoSymbol)
    sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
  if (sym == XKB_KEY_NoSymbol) throw std::runtime_error("unknown key name '" + name + "'");
  return sym;
}

// The first key giving `sym` at level 1 of the first layout, else at level
// 2 (with Shift).
KeyStroke UsKeymap::Find(xkb_keysym_t sym) const {
  // Every key is tried unshifted before any is tried with Shift, so Shift is added only when
  // needed.
  for (xkb_level_index_t level = 0; level < 2; ++level) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_);
         code <= xkb_keymap_max_keycode(keymap_); ++code) {
      const xkb_keysym_t* syms = nullptr;
      int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms);
      // The count test also keeps syms[0] from being read for a key without symbols.
      if (count == 1 && syms[0] == sym) return {code, level == 1};
    }
  }
  char name[64];
  xkb_keysym_get_name(sym, name, sizeof name);
  throw std::runtime_error(std::string("no key of the us layout gives ") + name);
}

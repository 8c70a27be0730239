#!/usr/bin/python3
"""The editor runs as a native Wayland client, not through X11.

usage: wayland_client_test.py PATH_TO_EDITOR PATH_TO_DESKTOP_ENTRY [unittest arguments]

Run with BSPLINE_DISPLAY_SERVER naming a Wayland compositor (sway, mutter or
kwin; CTest sets it): the editor starts under it, headless and without
Xwayland, with WAYLAND_DISPLAY set and DISPLAY unset. The compositor then
reports how the window came: its shell, and the app_id that desktops match
against the desktop entry's name to find its icon and menu entry.
"""

import os
import sys
import unittest

import editor_e2e_test as e2e
import harness

DESKTOP_ENTRY = None  # set from the command line


def process_environment(pid):
    """{name: value} of the environment a running process was started with."""
    with open("/proc/%d/environ" % pid, "rb") as environ:
        entries = environ.read().decode(errors="replace").split("\0")
    return dict(entry.split("=", 1) for entry in entries if "=" in entry)


class WaylandClientTest(e2e.EditorTestCase):
    @classmethod
    def setUpClass(cls):
        if harness.backend_name() == "x11":
            raise unittest.SkipTest("BSPLINE_DISPLAY_SERVER names no Wayland compositor")
        super().setUpClass()

    def test_started_on_wayland_without_an_x_display(self):
        app = self.start_editor()
        environment = process_environment(app.proc.pid)
        self.assertNotIn("DISPLAY", environment)
        self.assertEqual(environment.get("WAYLAND_DISPLAY"), self.server.wayland_display)

    def test_xdg_shell_window_whose_app_id_is_the_desktop_entry_name(self):
        app = self.start_editor()
        if not hasattr(app, "shell_and_app_id"):
            self.skipTest("this compositor tells no window's shell and app_id (mutter without "
                          "GNOME Shell)")
        entry_name = os.path.splitext(os.path.basename(DESKTOP_ENTRY))[0]
        self.assertEqual(app.shell_and_app_id(), ("xdg_shell", entry_name))


def main():
    global DESKTOP_ENTRY
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    e2e.EDITOR = os.path.abspath(sys.argv[1])
    DESKTOP_ENTRY = sys.argv[2]
    e2e.run_test_cases([sys.argv[0]] + sys.argv[3:])


if __name__ == "__main__":
    main()

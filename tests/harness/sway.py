"""sway (1.7), a wlroots compositor: headless, input through the project's
virtual pointer and keyboard, screenshots from grim, windows from swaymsg.

sway runs with no GPU (WLR_RENDERER=pixman), no input devices and no
Xwayland, one output HEADLESS-1 of the asked size and scale, and server-side
decorations. It refuses to run as root, so under root it runs as `nobody`.

Input goes through tests/wayland/virtual_input.cpp (its path in
BSPLINE_WAYLAND_INPUT) on the zwlr_virtual_pointer_v1 and
zwp_virtual_keyboard_v1 protocols. Its one keyboard joins the seat before
the programs under test start and leaves after they have ended: a keyboard
leaving the seat while another stays crashes FLTK 1.4.5's Wayland client.

Missing programs (sway, grim, swaymsg, setpriv, the input client) raise
unittest.SkipTest with the reason and the apt-get line.
"""

import glob
import json
import os
import subprocess
import time

from harness import base, wayland
from harness.base import POLL_INTERVAL, HarnessError

# The one output of the headless backend.
OUTPUT = "HEADLESS-1"

SWAY_CONFIG = """\
xwayland disable
output {output} resolution {width}x{height} position 0 0 scale {scale}
seat seat0 xcursor_theme {cursor_theme} {cursor_size}
focus_follows_mouse no
"""


def _windows(node):
    """Every application window (a node with a pid) in a sway tree, depth first."""
    if node.get("pid") is not None and node.get("type") in ("con", "floating_con"):
        yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from _windows(child)


class SwayServer(wayland.WaylandServer):
    """A private headless sway with one output of width x height screen pixels at `scale`."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.ipc_socket = None

    def start(self):
        """Starts sway and the input client; returns once both answer."""
        base.require_programs("the sway tests", ("sway", "swaymsg", "grim", "setpriv"),
                              ("sway", "grim", "util-linux"))
        input_client = wayland.input_client_program("BSPLINE_WAYLAND_INPUT")
        self.make_base()
        try:
            config = self.base_path("sway.conf")
            with open(config, "w") as out:
                out.write(SWAY_CONFIG.format(output=OUTPUT, width=self.width, height=self.height,
                                             scale=self.scale, cursor_theme=wayland.CURSOR_THEME,
                                             cursor_size=wayland.CURSOR_SIZE))
            self.start_compositor(["sway", "--config", config], self.compositor_env(
                WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman"))
            self.wait_for(self._answers, "sway's Wayland and IPC sockets")
            self.start_input_client([input_client])
        except BaseException:
            self.stop()
            raise

    def _answers(self):
        displays = glob.glob(os.path.join(self.runtime_dir(), "wayland-[0-9]"))
        sockets = glob.glob(os.path.join(self.runtime_dir(), "sway-ipc.*.sock"))
        if not (displays and sockets):
            return False
        self.wayland_display = os.path.basename(displays[0])
        self.ipc_socket = sockets[0]
        return self.swaymsg("get_outputs", check=False) is not None

    def env(self):
        env = super().env()
        env["SWAYSOCK"] = self.ipc_socket or ""
        return env

    def swaymsg(self, message_type, *command, check=True):
        """Sends one IPC message to sway; returns its answer decoded from JSON (None on failure
        when not `check`)."""
        result = subprocess.run(["swaymsg", "--raw", "--type", message_type, *command],
                                env=self.env(), stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=self.timeout)
        if result.returncode != 0:
            if check:
                raise HarnessError("swaymsg -t %s %s failed (%d): %s" % (
                    message_type, " ".join(command), result.returncode,
                    (result.stdout + result.stderr).decode(errors="replace")))
            return None
        return json.loads(result.stdout)

    def windows(self):
        """The application windows sway shows, as nodes of its tree."""
        return list(_windows(self.swaymsg("get_tree")))

    def visible_windows(self):
        """{window id: title} of every window sway shows."""
        return {node["id"]: node.get("name") for node in self.windows() if node.get("visible")}

    def screenshot(self, box=None):
        """The screen, or the box (left, top, right, bottom) of it in screen pixels, as an RGB array."""
        command = ["grim", "-t", "ppm", "-s", str(self.scale)]
        if box is not None:
            left, top, right, bottom = (coordinate / self.scale for coordinate in box)
            command += ["-g", "%g,%g %gx%g" % (left, top, right - left, bottom - top)]
        ppm = subprocess.run(command + ["-"], env=self.env(), capture_output=True, check=True,
                             timeout=self.timeout).stdout
        return wayland.ppm_to_array(ppm)

    def set_scale(self, scale):
        """Changes the output's scale while clients run; the screen keeps its size in screen pixels."""
        self.swaymsg("command", "output %s scale %s" % (OUTPUT, scale))
        self.scale = scale


class App(wayland.App):
    """A program running on a SwayServer, with its one top-level window.

    The window is found by the program's process id and its title, and is
    awaited until its place on the screen stays still: sway first shows a new
    floating window for about 0.2 s elsewhere, without its border.
    """

    def find_window(self):
        """sway's id of the program's window: the visible one of its process and title."""
        for node in self.server.windows():
            if node["pid"] == self.proc.pid and node.get("name") == self.title and node.get("visible"):
                return node["id"]
        return None

    def node(self):
        """The window's node in sway's tree."""
        for node in self.server.windows():
            if node["id"] == self.window:
                return node
        raise HarnessError("sway shows no window %s any more" % self.window)

    def geometry(self):
        """(left, top, width, height) of the client area, in screen pixels."""
        node = self.node()
        rect, inner, scale = node["rect"], node["window_rect"], self.server.scale
        return (int((rect["x"] + inner["x"]) * scale), int((rect["y"] + inner["y"]) * scale),
                int(inner["width"] * scale), int(inner["height"] * scale))

    def window_title(self):
        return self.node().get("name")

    def shell_and_app_id(self):
        """(shell, app_id) that sway reports for the window: ('xdg_shell', ...) for a
        native Wayland client."""
        node = self.node()
        return node.get("shell"), node.get("app_id")

    def close_window(self):
        """Asks the program to close its window, as the compositor's close does."""
        self.server.swaymsg("command", "[con_id=%d] kill" % self.window)

    def focus(self):
        """Gives the window the keyboard focus and waits until sway reports it."""
        self.server.swaymsg("command", "[con_id=%d] focus" % self.window)
        deadline = time.monotonic() + self.timeout
        while not self.node().get("focused"):
            if time.monotonic() > deadline:
                raise HarnessError("sway did not focus the window of %s" % self.argv[0])
            time.sleep(POLL_INTERVAL)


Server = SwayServer

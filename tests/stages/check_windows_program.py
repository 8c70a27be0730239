#!/usr/bin/python3
"""Checks a Windows program as a user's machine would meet it.

usage: check_windows_program.py OBJDUMP PROGRAM.exe [--gui] [--icon FILE.ico]

- It needs no DLL that Windows does not bring itself: the MinGW runtime
  (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll) must be linked
  in, or the program would not start on a machine without MinGW.
- With --gui, its subsystem is "Windows GUI": started from Explorer it opens
  no console window beside its own.
- With --icon, every image of that .ico file is embedded in it (resource
  compilers store each image's bytes as they are).

OBJDUMP is the toolchain's objdump (x86_64-w64-mingw32-objdump), which reads
the program's headers and import table.
"""

import argparse
import struct
import subprocess
import sys

# DLLs that every Windows system has (and wine provides).
SYSTEM_DLLS = {"advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "gdiplus.dll",
               "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll",
               "shell32.dll", "user32.dll", "uuid.dll", "winspool.drv", "ws2_32.dll",
               "ucrtbase.dll"}
GUI_SUBSYSTEM = 2


def imports_and_subsystem(objdump, program):
    """(the DLL names the program imports, lower case; its subsystem number)."""
    text = subprocess.run([objdump, "-p", program], capture_output=True, text=True,
                          check=True).stdout
    dlls, subsystem = set(), None
    for line in text.splitlines():
        words = line.split()
        if line.strip().startswith("DLL Name:"):
            dlls.add(words[-1].lower())
        elif words[:1] == ["Subsystem"]:
            subsystem = int(words[1], 16)
    return dlls, subsystem


def icon_images(path):
    """The image blocks of an .ico file, as bytes."""
    with open(path, "rb") as file:
        data = file.read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        raise ValueError("%s is not an icon file" % path)
    images = []
    for index in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * index + 8)
        images.append(data[offset:offset + size])
    return images


def problems(args):
    found = []
    dlls, subsystem = imports_and_subsystem(args.objdump, args.program)
    if not dlls:
        found.append("no imported DLLs found: not a Windows program?")
    foreign = sorted(dll for dll in dlls if dll not in SYSTEM_DLLS and not dll.startswith("api-ms-"))
    if foreign:
        found.append("needs DLLs that Windows does not bring: %s" % ", ".join(foreign))
    if args.gui and subsystem != GUI_SUBSYSTEM:
        found.append("subsystem %s, not Windows GUI (%d)" % (subsystem, GUI_SUBSYSTEM))
    if args.icon:
        with open(args.program, "rb") as file:
            program = file.read()
        missing = [i for i, image in enumerate(icon_images(args.icon)) if image not in program]
        if missing:
            found.append("images %s of %s are not embedded" % (missing, args.icon))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("objdump")
    parser.add_argument("program")
    parser.add_argument("--gui", action="store_true")
    parser.add_argument("--icon")
    args = parser.parse_args()
    found = problems(args)
    for problem in found:
        print("%s: %s" % (args.program, problem))
    if not found:
        print("%s: system DLLs only%s%s" % (args.program, ", Windows GUI" if args.gui else "",
                                           ", icon embedded" if args.icon else ""))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Every #include of the program's folders follows the dependencies the
layers allow: the show's folders never reach the host, the machine knows
nothing of the show, the player stands alone, and SDL, libpng and threads
stay out of the show.

Usage: include_check.py SOURCE_DIR
Prints each include that breaks a rule, with its file and line; exits 1 if
there is one.
"""
import pathlib
import re
import sys

# What each folder may include, besides itself. The host's folders are
# listed from the most specific; a file belongs to the first that matches.
ALLOWED = {
    "platform": [],
    "data": [],
    "player": [],
    "effects": ["platform", "data"],
    "sound": ["platform", "player"],
    "show": ["platform", "data", "effects", "player", "sound"],
    "tools": ["data", "platform", "player"],
    "host/common": ["platform", "data", "effects", "player", "sound", "show"],
    "host/native": ["host/common", "platform"],
    "host/tuvrik": ["host/common", "host/native", "platform", "data", "effects", "player",
                    "sound", "show"],
    "host/s3m": ["host/common", "host/native", "platform", "player", "sound"],
    "host/web": ["host/common", "platform", "data", "effects", "player", "sound", "show"],
}
# System headers that only the machine and the host may use (threads), or
# only the host (windows, audio devices, PNG files).
HOST_ONLY = re.compile(r"^(SDL|png)")
NOT_IN_THE_SHOW = re.compile(r"^(SDL|png|thread|mutex|atomic|condition_variable|future)\b")
SHOW_FOLDERS = {"data", "player", "effects", "sound", "show"}

QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s+<([^>]+)>")


def folder_of(path):
    """The folder of ALLOWED that `path` (relative, with slashes) lies in."""
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


def main():
    root = pathlib.Path(sys.argv[1])
    broken = []
    checked = 0
    for file in sorted(root.rglob("*")):
        if file.suffix not in (".cpp", ".h") or not file.is_file():
            continue
        relative = file.relative_to(root).as_posix()
        if relative.startswith(("build", "tests/", "bench/")) or "/node_modules/" in relative:
            continue
        folder = folder_of(relative)
        if folder is None:
            continue
        checked += 1
        allowed = {folder, *ALLOWED[folder]}
        for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
            quoted = QUOTED.match(line)
            if quoted:
                target = folder_of(quoted.group(1))
                if target is not None and target not in allowed:
                    broken.append(f"{relative}:{number}: {folder}/ may not include "
                                  f"{quoted.group(1)}")
                continue
            angled = ANGLED.match(line)
            if not angled:
                continue
            header = angled.group(1)
            if folder in SHOW_FOLDERS and NOT_IN_THE_SHOW.match(header):
                broken.append(f"{relative}:{number}: the show's code may not use <{header}>")
            elif not folder.startswith("host") and folder != "tools" and HOST_ONLY.match(header):
                broken.append(f"{relative}:{number}: only the host may use <{header}>")
    for line in broken:
        print(line)
    print(f"{checked} files checked, {len(broken)} includes against the layers")
    return 1 if broken or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())

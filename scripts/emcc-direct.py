#!/usr/bin/python3 -IS
"""A compiler launcher for the web build: compiles a C or C++ source to an object
with clang directly, given the arguments emcc would pass it.

emcc, a Python program, spends about a third of a second of CPU starting up on
every call, which over Qt's sources is some minutes. For an object alone it only
runs clang with flags of its own before the caller's, so emcc's command is asked
of it once per set of arguments and kept in the build folder, in emcc-direct/.
Any other call (a link, more than one source, a shape not known here) goes to
emcc itself.

Usage, as CMake's C and C++ compiler launcher: emcc-direct.py COMPILER ARGUMENTS...
"""
import hashlib
import os
import subprocess
import sys

SOURCE_ENDINGS = (".c", ".cc", ".cpp", ".cxx", ".C")
# What one object's compile names of its own: its output and its dependency file.
PER_OBJECT = ("-o", "-MT", "-MF", "-MQ")


def split(arguments):
    """The arguments that every object of a target shares, and the ones that only
    this object's compile has, or None where the call is not one source to one
    object as CMake writes it (... -o OBJECT -c SOURCE)."""
    if len(arguments) < 2 or arguments[-2] != "-c" or not arguments[-1].endswith(SOURCE_ENDINGS):
        return None
    shared, own = [], []
    rest = iter(arguments[:-2])
    for argument in rest:
        if argument in PER_OBJECT:
            value = next(rest, None)
            if value is None:
                return None
            own += [argument, value]
        elif argument in ("-MD", "-MMD"):
            own.append(argument)
        else:
            shared.append(argument)
    if "-o" not in own:
        return None
    return shared, own + arguments[-2:]


def clang_command(cache, compiler, shared, ending):
    """emcc's own clang command for these arguments, less the source and the
    object: asked once, then read from the cache."""
    # emcc adds what this variable holds to every compile.
    key = hashlib.sha256("\0".join([compiler, ending, os.environ.get("EMCC_CFLAGS", "")] + shared).encode()).hexdigest()
    path = os.path.join(cache, key)
    try:
        with open(path, encoding="utf-8") as kept:
            return kept.read().split("\0")
    except FileNotFoundError:
        pass
    # emcc runs clang through a wrapper where one is named: this launcher, which
    # then writes the command down instead, exactly as given. The probe is a
    # source of the same ending, from which emcc chooses between clang and clang++.
    os.makedirs(cache, exist_ok=True)
    probe = os.path.join(cache, f"{key}.{os.getpid()}{ending}")
    written = probe + ".command"
    with open(probe, "w", encoding="utf-8") as source:
        source.write("int zorivek_probe;\n")
    environment = dict(os.environ, EM_COMPILER_WRAPPER=os.path.abspath(__file__), ZORIVEK_EMCC_PROBE=probe)
    try:
        ran = subprocess.run([compiler, "-c", probe, "-o", os.devnull] + shared, env=environment,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(written, encoding="utf-8") as given:
            words = given.read().split("\0")
    except FileNotFoundError:
        return None
    finally:
        os.unlink(probe)
        if os.path.exists(written):
            os.unlink(written)
    if ran.returncode != 0:
        return None
    # Less the probe's own: its source and its output.
    command = []
    rest = iter(words)
    for word in rest:
        if word == "-o":
            next(rest, None)
        elif word not in ("-c", probe):
            command.append(word)
    temporary = f"{path}.{os.getpid()}"
    with open(temporary, "w", encoding="utf-8") as kept:
        kept.write("\0".join(command))
    os.replace(temporary, path)
    return command


def write_down(probe, command):
    """As emcc's wrapper during a probe: the probe's command is written down, any
    other runs."""
    if probe not in command:
        os.execvp(command[0], command)
    with open(probe + ".command", "w", encoding="utf-8") as written:
        written.write("\0".join(command))


def build_folder():
    """The build folder of the compile being run: make runs it in a folder of the
    target's within it."""
    folder = os.getcwd()
    while not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        parent = os.path.dirname(folder)
        if parent == folder:
            return None
        folder = parent
    return folder


def main():
    if "ZORIVEK_EMCC_PROBE" in os.environ:
        write_down(os.environ["ZORIVEK_EMCC_PROBE"], sys.argv[1:])
        return
    compiler, arguments = sys.argv[1], sys.argv[2:]
    build = build_folder()
    cache = os.path.join(build, "emcc-direct") if build else None
    parts = split(arguments)
    command = clang_command(cache, compiler, parts[0], os.path.splitext(arguments[-1])[1]) if parts and cache else None
    if command is None:
        os.execvp(compiler, [compiler] + arguments)
    os.execv(command[0], command + parts[1])


main()

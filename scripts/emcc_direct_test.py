"""emcc-direct.py compiles every object byte for byte as emcc does, whatever emcc
makes of the flags; asks emcc once per set of flags; and leaves every other call,
a link among them, to emcc.
Usage: emcc_direct_test.py LAUNCHER"""
import os
import subprocess
import sys
import tempfile

C_SOURCE = "const char* name(void) { return NAME; }\nint text_size(void) { return sizeof TEXT; }\n"
CXX_SOURCE = """#include <string>
#include <vector>
std::vector<std::string> names() { return {NAME, TEXT}; }
"""
CXX_EXCEPTIONS = """#include <stdexcept>
int checked(int x) { if (x < 0) throw std::invalid_argument("negative"); return x; }
int caught(int x) { try { return checked(x); } catch (const std::exception&) { return -1; } }
"""
HEADER = "#include <string>\n#include <vector>\n"
# emcc turns some flags into others for clang: -Os limits inlining, and
# -fexceptions turns Emscripten's exceptions on; a define's quotes and blanks must
# reach clang as they are.
DEFINES = ['-DNAME="wasm"', '-DTEXT="a b"']
CASES = [
    ("C at -Os", "emcc", "name.c", C_SOURCE, ["-Os"] + DEFINES),
    ("C++ at -O2 without exceptions", "em++", "names.cpp", CXX_SOURCE, ["-O2", "-fno-exceptions"] + DEFINES),
    ("C++ at -Os with exceptions", "em++", "caught.cpp", CXX_EXCEPTIONS, ["-Os", "-fexceptions", "-std=c++17"]),
]


def fail(message):
    sys.exit("FAIL: " + message)


def compile_object(command, build, name, flags, output, folder=None):
    """One object's compile as CMake's make files write it, in a target's folder."""
    folder = folder or os.path.join(build, "target")
    os.makedirs(folder, exist_ok=True)
    depfile = output + ".d"
    ran = subprocess.run(command + flags + ["-MD", "-MT", output, "-MF", depfile, "-o", output, "-c",
                                           os.path.join(build, name)], cwd=folder, capture_output=True, text=True)
    if ran.returncode != 0:
        fail(f"{' '.join(command)} failed on {name}: {ran.stderr}")
    with open(output, "rb") as made:
        return made.read()


def counting_compiler(build, real):
    """A stand-in for emcc or em++ that notes each time it is run."""
    path = os.path.join(build, "counted-" + real)
    with open(path, "w", encoding="utf-8") as script:
        script.write(f'#!/bin/sh\necho run >>"{path}.runs"\nexec {real} "$@"\n')
    os.chmod(path, 0o755)
    return path


def runs(compiler):
    try:
        with open(compiler + ".runs", encoding="utf-8") as noted:
            return len(noted.readlines())
    except FileNotFoundError:
        return 0


def main(launcher):
    with tempfile.TemporaryDirectory() as build:
        # The launcher finds its cache beside CMake's.
        open(os.path.join(build, "CMakeCache.txt"), "w").close()
        for title, compiler, name, source, flags in CASES:
            with open(os.path.join(build, name), "w", encoding="utf-8") as written:
                written.write(source)
            by_emcc = compile_object([compiler], build, name, flags, os.path.join(build, name + ".emcc.o"))
            counted = counting_compiler(build, compiler)
            direct = compile_object([launcher, counted], build, name, flags, os.path.join(build, name + ".o"))
            if direct != by_emcc:
                fail(f"{title}: the object differs from emcc's")
            asked = runs(counted)
            again = compile_object([launcher, counted], build, name, flags, os.path.join(build, name + ".2.o"),
                                   folder=os.path.join(build, "other-target"))
            if again != by_emcc or runs(counted) != asked:
                fail(f"{title}: a second object with the same flags asked emcc again, or came out otherwise")
            print(f"{title}: the same object as emcc's, emcc asked once")

        # A precompiled header, as Qt's modules and CMake's precompile_headers use it.
        with open(os.path.join(build, "header.hxx"), "w", encoding="utf-8") as written:
            written.write(HEADER)
        with open(os.path.join(build, "header.hxx.cxx"), "w", encoding="utf-8") as written:
            written.write("")
        with open(os.path.join(build, "user.cpp"), "w", encoding="utf-8") as written:
            written.write("std::vector<std::string> names() { return {NAME}; }\n")
        objects = {}
        for way, command in (("emcc", ["em++"]), ("direct", [launcher, "em++"])):
            pch = os.path.join(build, f"header.{way}.pch")
            compile_object(command, build, "header.hxx.cxx", ["-Os", "-Xclang", "-emit-pch", "-Xclang", "-include",
                                                               "-Xclang", os.path.join(build, "header.hxx"),
                                                               "-x", "c++-header"] + DEFINES, pch)
            objects[way] = compile_object(command, build, "user.cpp",
                                          ["-Os", "-Winvalid-pch", "-Xclang", "-include-pch", "-Xclang", pch,
                                           "-Xclang", "-include", "-Xclang", os.path.join(build, "header.hxx")]
                                          + DEFINES, os.path.join(build, f"user.{way}.o"))
        if objects["direct"] != objects["emcc"]:
            fail("a source with a precompiled header: the object differs from emcc's")
        print("a precompiled header and a source that uses it: the same object as emcc's")

        # A link is emcc's own.
        program = os.path.join(build, "name.js")
        linked = subprocess.run([launcher, "emcc", os.path.join(build, "name.c.o"), "-o", program],
                                cwd=build, capture_output=True, text=True)
        if linked.returncode != 0 or not os.path.exists(os.path.join(build, "name.wasm")):
            fail("a link through the launcher made no program: " + linked.stderr)
        print("a link goes to emcc")


main(sys.argv[1])

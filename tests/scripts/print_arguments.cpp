// What a Windows program of the build is handed under scripts/wine-run.sh: its
// arguments and the value of QT_ZORIVEK_PROBE, one to a line, each in brackets.
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    const char* probe = std::getenv("QT_ZORIVEK_PROBE");
    std::printf("[%s]\n", probe ? probe : "(unset)");
    for (int i = 1; i < argc; ++i)
        std::printf("[%s]\n", argv[i]);
    return 0;
}

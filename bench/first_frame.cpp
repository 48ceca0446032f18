// Starts a program and watches the X screen from outside: the time until a screen
// pixel turns the window's blue, optionally the time from a click until a second pixel
// changes (the dialog painted), and the program's peak memory.
//
// Usage: first_frame [--click X,Y --watch X,Y] PIXEL_X,PIXEL_Y PROGRAM [ARGS...]
// Prints: first_frame_ms=… [click_to_paint_ms=…] peak_rss_kb=…
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Point {
    int x;
    int y;
};

// sscanf must convert both numbers: "12,34" gives {12, 34}, while "12" alone converts one and
// gives nullopt.
std::optional<Point> ParsePoint(const char* text)
{
    Point p{};
    if (std::sscanf(text, "%d,%d", &p.x, &p.y) != 2)
        return std::nullopt;
    return p;
}

unsigned long PixelAt(Display* display, Point p)
{
    // Reading the root window takes the pixel as the screen shows it, whichever program drew it.
    XImage* image = XGetImage(display, DefaultRootWindow(display), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    // A null image reads as 0, which the wait for blue takes as not blue yet.
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    // Each call gets a new image, and the polling calls this thousands of times, so it must be
    // freed here.
    XDestroyImage(image);
    // Only the low 24 bits are kept, so that bits above the colour cannot spoil the comparison
    // with 0x0000ff.
    return pixel & 0xffffff;
}

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Polls until the pixel satisfies the test, for at most ten seconds.
template <typename Test>
bool WaitForPixel(Display* display, Point p, Test test)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (test(PixelAt(display, p)))
            return true;
        // This pause, plus one round trip to the X server, bounds how late a change is noticed.
        // The test runs before the pause, so a pixel that already passes costs no sleep.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    int arg = 1;
    std::optional<Point> click;
    std::optional<Point> watch;
    // Each option takes the argument after it, hence the steps of two. With --click 10,20 --watch
    // 30,40 5,5 prog the loop stops at arg 5, on "5,5", and the program is argv[6].
    while (arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0) {
        if (std::strcmp(argv[arg], "--click") == 0)
            click = ParsePoint(argv[arg + 1]);
        else if (std::strcmp(argv[arg], "--watch") == 0)
            watch = ParsePoint(argv[arg + 1]);
        arg += 2;
    }
    const std::optional<Point> blue = arg < argc ? ParsePoint(argv[arg]) : std::nullopt;
    if (!blue || arg + 1 >= argc || click.has_value() != watch.has_value()) {
        std::fprintf(stderr, "usage: first_frame [--click X,Y --watch X,Y] X,Y PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_frame: cannot open the display\n");
        return 1;
    }
    // Must come before the fork: a pixel that is blue already would end the wait at once and time
    // nothing.
    const unsigned long before = PixelAt(display, *blue);
    if (before == 0x0000ff) {
        std::fprintf(stderr, "first_frame: the screen is already blue there\n");
        return 1;
    }

    // Started before the fork, so the figure includes creating the process and loading the
    // program.
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // argv ends in a null pointer, so its tail serves as the child's argument list as it
        // stands.
        execvp(argv[arg + 1], argv + arg + 1);
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    const bool painted = WaitForPixel(display, *blue, [](unsigned long pixel) { return pixel == 0x0000ff; });
    const double firstFrame = MillisecondsSince(start);

    // Stays -1, and is printed as -1.0, when the watched pixel does not change in time.
    double clickToPaint = -1;
    if (painted && click) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const unsigned long shown = PixelAt(display, *watch);
        XTestFakeMotionEvent(display, -1, click->x, click->y, 0);
        XFlush(display);
        // Leaves time for the pointer's move to be handled, and keeps that time out of the click's
        // measure.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto clicked = Clock::now();
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        // Xlib buffers requests; the flush sends the press and release now.
        XFlush(display);
        if (WaitForPixel(display, *watch, [shown](unsigned long pixel) { return pixel != shown; }))
            clickToPaint = MillisecondsSince(clicked);
    }

    // Let it settle, then end it; the kernel keeps its peak resident size.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    // wait4 reaps this child and reports its usage alone. It blocks until the child ends, so the
    // signal must come first.
    wait4(child, &status, 0, &usage);
    XCloseDisplay(display);
    if (!painted) {
        std::fprintf(stderr, "first_frame: the window never turned blue\n");
        return 1;
    }
    std::printf("first_frame_ms=%.1f", firstFrame);
    if (click)
        std::printf(" click_to_paint_ms=%.1f", clickToPaint);
    std::printf(" peak_rss_kb=%ld\n", usage.ru_maxrss);
    return 0;
}

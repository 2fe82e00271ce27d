// The window's table as the X server holds it, grabbed again and again on
// the monotonic clock: where the white ball shows in each grab, and
// whether the replay label shows. With `shot`, it first double-clicks the
// table through XTest, as xdotool does, and counts time from the second
// press, which it sends itself and so knows to the ms.
//
//   dulmar_course_grab WINDOW shot X Y MS EVERY
//       the pointer to window pixel (X, Y), a double-click there (80 ms
//       between the presses), then a grab every EVERY ms for MS ms.
//   dulmar_course_grab WINDOW watch MS EVERY
//       a grab every EVERY ms for MS ms, time counted from the start.
//
// With `shot`, a grab before the pointer moves comes first. Each grab
// prints "T X0 Y0 X1 Y1 N LABEL": T in ms, the box of the pure
// white pixels in table pixels (-1s when there are none) and their count,
// and LABEL 1 when the replay label's frame shows. The window must show
// the table at scale 1 with the look's menu bar above it. Exit status 77
// when the X server or libXtst is missing.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The table's picture in the window (look::kTableBox inside its 2-pixel
// border, under the 18-pixel menu bar), and the replay label's frame
// (look::kReplayPanel's left edge), all in window pixels.
constexpr int kTableX = 10, kTableY = 18 + 10, kTableW = 315, kTableH = 464;
constexpr int kLabelX = 344, kLabelY = 18 + 440;
// One grab covers both.
constexpr int kGrabW = kLabelX - kTableX + 1, kGrabH = kTableH;

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void sleepMs(double ms) {
    if (ms <= 0) return;
    timespec ts{static_cast<time_t>(ms / 1e3),
                static_cast<long>((ms - static_cast<long>(ms / 1e3) * 1e3) * 1e6)};
    nanosleep(&ts, nullptr);
}

// libXtst, opened at run time: Debian ships no headers for it without its
// -dev package, and the library itself comes with xdotool.
struct XTest {
    int (*button)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
    bool open() {
        void* lib = dlopen("libXtst.so.6", RTLD_NOW);
        if (!lib) return false;
        button = reinterpret_cast<decltype(button)>(dlsym(lib, "XTestFakeButtonEvent"));
        motion = reinterpret_cast<decltype(motion)>(dlsym(lib, "XTestFakeMotionEvent"));
        return button && motion;
    }
};

struct Grab {
    double t;
    int x0, y0, x1, y1, n;
    bool label;
};

bool grab(Display* d, Window w, Grab& g) {
    const double before = nowMs();
    XImage* im = XGetImage(d, w, kTableX, kTableY, kGrabW, kGrabH, AllPlanes, ZPixmap);
    const double after = nowMs();
    if (!im) return false;
    // The server made the picture somewhere between the two readings.
    g = {(before + after) / 2, -1, -1, -1, -1, 0, false};
    for (int y = 0; y < kTableH; ++y) {
        for (int x = 0; x < kTableW; ++x) {
            if ((XGetPixel(im, x, y) & 0xFFFFFF) != 0xFFFFFF) continue;
            if (g.n == 0) {
                g.x0 = g.x1 = x;
                g.y0 = g.y1 = y;
            }
            g.x0 = std::min(g.x0, x);
            g.x1 = std::max(g.x1, x);
            g.y0 = std::min(g.y0, y);
            g.y1 = std::max(g.y1, y);
            ++g.n;
        }
    }
    g.label = (XGetPixel(im, kLabelX - kTableX, kLabelY - kTableY) & 0xFFFFFF) == 0xFFFF80;
    XDestroyImage(im);
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: dulmar_course_grab WINDOW shot X Y MS EVERY | WINDOW watch MS EVERY\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const Window w = std::strtoul(argv[1], nullptr, 0);
    const std::string mode = argv[2];
    const bool shot = mode == "shot";
    if ((shot && argc != 7) || (!shot && (mode != "watch" || argc != 5))) return usage();
    const int ms = std::atoi(argv[shot ? 5 : 3]);
    const double every = std::atof(argv[shot ? 6 : 4]);

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "SKIP: no X display\n");
        return 77;
    }
    XTest xtest;
    if (shot && !xtest.open()) {
        std::fprintf(stderr, "SKIP: libXtst.so.6 is missing\n");
        return 77;
    }
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(d, w, &attrs) || attrs.width < kLabelX + 1 ||
        attrs.height < kTableY + kTableH) {
        std::fprintf(stderr, "window 0x%lx is not the game's window at scale 1\n", w);
        return 1;
    }

    std::vector<Grab> grabs;
    grabs.reserve(static_cast<std::size_t>(ms / std::max(every, 1.0)) + 16);
    Grab g{};
    double t0 = nowMs();
    if (shot) {
        // The table before the shot, the white ball alone at its start: the
        // first line, at a time before 0. A window is mapped before its
        // first paint, and on a loaded machine may show black a while.
        for (;;) {
            if (!grab(d, w, g)) {
                std::fprintf(stderr, "XGetImage failed: the window went away\n");
                return 1;
            }
            if (g.n > 0) break;
            if (nowMs() - t0 > 10000) {
                std::fprintf(stderr, "the window shows no white ball after 10 s\n");
                return 1;
            }
            sleepMs(50);
        }
        grabs.push_back(g);
        int sx = 0, sy = 0;
        Window child = 0;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), std::atoi(argv[3]), std::atoi(argv[4]), &sx, &sy,
                              &child);
        xtest.motion(d, DefaultScreen(d), sx, sy, CurrentTime);
        XSync(d, False);
        sleepMs(300);
        xtest.button(d, 1, True, CurrentTime);
        xtest.button(d, 1, False, CurrentTime);
        XSync(d, False);
        sleepMs(80);
        t0 = nowMs();
        xtest.button(d, 1, True, CurrentTime);
        XSync(d, False);
        xtest.button(d, 1, False, CurrentTime);
        XSync(d, False);
    }
    for (double next = nowMs(); nowMs() - t0 < ms; next += every) {
        sleepMs(next - nowMs());
        if (!grab(d, w, g)) {
            std::fprintf(stderr, "XGetImage failed: the window went away\n");
            return 1;
        }
        grabs.push_back(g);
    }
    // Printed after the grabs, so that writing them takes no time from
    // the window meanwhile.
    for (const Grab& e : grabs)
        std::printf("%.1f %d %d %d %d %d %d\n", e.t - t0, e.x0, e.y0, e.x1, e.y1, e.n, e.label ? 1 : 0);
    XCloseDisplay(d);
    return 0;
}

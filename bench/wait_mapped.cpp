// Start-to-shown of a window program: watches the X root window, starts
// the program and prints, in milliseconds, how long it took from the start
// to the mapping of its first top-level window. The program is left
// running, its output sent to /dev/null; its process id is printed after
// the time.
//
//   bench_wait_mapped PROGRAM [ARGS...]     prints "MS PID"
#include <xcb/xcb.h>

#include <fcntl.h>

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_wait_mapped PROGRAM [ARGS...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bench_wait_mapped: no display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t cookie = xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
        std::fprintf(stderr, "bench_wait_mapped: cannot watch the root window\n");
        std::free(e);
        return 2;
    }

    const double start = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        // The caller reads our output to its end: the program must not
        // hold it open.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                            !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
        std::free(event);
        if (mapped) {
            std::printf("%.1f %d\n", nowMs() - start, static_cast<int>(pid));
            std::fflush(stdout);
            xcb_disconnect(c);
            return 0;
        }
    }
    kill(pid, SIGTERM);
    std::fprintf(stderr, "bench_wait_mapped: the X connection closed before a window appeared\n");
    return 1;
}

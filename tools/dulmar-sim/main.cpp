// dulmar-sim: plays the game rules headless from a script on standard input.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "dulmar-sim/script.h"
#include "game/quote.h"
#include "game/recording.h"
#include "game/session.h"
#include "game/state_json.h"
#include "version.h"

namespace {

// Standard input and output straight on their file descriptors, throwing
// the system's reason when a read or a write fails: the standard streams
// would report a directory on standard input as an empty script and a full
// disk as nothing at all.
class FdInBuf : public std::streambuf {
public:
    explicit FdInBuf(int fd) : fd_(fd) {}

protected:
    int_type underflow() override {
        ssize_t n;
        do {
            n = ::read(fd_, buf_, sizeof buf_);
        } while (n < 0 && errno == EINTR);
        if (n < 0) throw std::system_error(errno, std::generic_category(), "read");
        if (n == 0) return traits_type::eof();
        setg(buf_, buf_, buf_ + n);
        return traits_type::to_int_type(buf_[0]);
    }

private:
    int fd_;
    char buf_[65536];
};

class FdOutBuf : public std::streambuf {
public:
    explicit FdOutBuf(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }

protected:
    int_type overflow(int_type c) override {
        drain();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        drain();
        return 0;
    }

private:
    void drain() {
        const char* p = pbase();
        while (p < pptr()) {
            const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw std::system_error(errno, std::generic_category(), "write");
            p += n;
        }
        setp(buf_, buf_ + sizeof buf_);
    }

    int fd_;
    char buf_[65536];
};

constexpr std::string_view kUsage =
    "Usage: dulmar-sim [--help | --version] < SCRIPT\n"
    "       dulmar-sim --replay FILE\n"
    "Plays the Dulmar table rules headless: reads a script of commands on\n"
    "standard input, one a line, and writes every dump and message box as\n"
    "one JSON line on standard output.\n"
    "Commands: new, mouse X Y, dblclick, tick N, run MS, place N L T,\n"
    "show N, hide N, timer N on|off, set NAME [N [P]] VALUE, dump;\n"
    "the keys: key K, press K, repeat K, release K (left, right, up, down,\n"
    "space, enter; shift+left...); the pointer: press N X Y (the system's\n"
    "Nth press of a run of clicks, at X, Y), tap X Y (a touch); box\n"
    "hold|answer|auto; replay FILE; save FILE; events on|off; session;\n"
    "the computer player: hint (its shot, the game left as it is), demo\n"
    "(it plays the game on as a player, running the clock), undo (the last\n"
    "shot taken back).\n"
    "--replay FILE plays a recorded game on the virtual clock and writes\n"
    "its final dump; it refuses one whose balls still roll a day (86400000\n"
    "ms) after a record, short of the next.\n"
    "Exit status: 0 at the end of the script, 1 when standard input (or the\n"
    "replay) cannot be read, standard output written or a line held in\n"
    "memory, 2 at a line it cannot read (or a replay it refuses).\n";

// Prints text on standard output: 0, or 1 after saying why it could not.
int print(std::string_view text) {
    FdOutBuf buf(STDOUT_FILENO);
    std::ostream out(&buf);
    out.exceptions(std::ios::badbit);
    try {
        out << text << std::flush;
    } catch (const std::system_error& e) {
        std::cerr << "dulmar-sim: cannot write the output: " << e.code().message() << '\n';
        return 1;
    }
    return 0;
}

// How long a replay's balls may roll from one record to the next, as a
// `run` line moves the clock at most a day: balls that wake each other for
// ever (two hidden in one pocket) would keep the driver busy for years.
constexpr std::int64_t kMaxRollMs = 86'400'000;

int replay(const char* path) {
    std::string text;
    try {
        text = dulmar::readFileBytes(path, dulmar::kReplayMaxBytes);
    } catch (const std::system_error& e) {
        std::cerr << "dulmar-sim: cannot read " << dulmar::quoteWord(path) << ": " << e.code().message()
                  << '\n';
        return 1;
    }
    auto read = dulmar::readReplay(text);
    if (const auto* error = std::get_if<dulmar::ReplayError>(&read)) {
        std::cerr << "dulmar-sim: " << error->message() << '\n';
        return 2;
    }
    // Played by the session's own replay, as the window and the page play
    // it, on a virtual clock that is never late: from one thing due (a
    // tick, a record, the end) to the next.
    dulmar::Session session;
    session.startReplay(std::get<dulmar::Recording>(read), 0);
    std::int64_t last = 0;  // the last record's time
    while (session.replaying()) {
        const std::int64_t record = session.nextReplayEventOnGameClock();
        const std::int64_t next = session.nextDueOnFrontEndClock();
        if (next < record && next - last > kMaxRollMs) {
            std::cerr << "dulmar-sim: the balls still roll a day after the record at " << last
                      << " ms: --replay plays at most 86400000 ms of rolling from one record to the next\n";
            return 2;
        }
        session.play(dulmar::Input::time(next));
        if (next >= record) last = record;
        session.takeEvents();
    }
    return print(dulmar::dumpJson(session.game()) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that went away is a write error to report, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1) {
        const std::string_view arg = argv[1];
        if (argc == 2 && arg == "--help") return print(kUsage);
        if (argc == 3 && arg == "--replay") return replay(argv[2]);
        if (argc == 2 && arg == "--replay") {
            std::cerr << "dulmar-sim: --replay needs a file (try --help)\n";
            return 2;
        }
        if (argc == 2 && arg == "--version")
            return print(std::string("dulmar-sim ") + dulmar::kVersion + "\n");
        if (arg == "--help" || arg == "--version" || arg == "--replay")
            std::cerr << "dulmar-sim: unexpected argument "
                      << dulmar::quoteWord(argv[arg == "--replay" ? 3 : 2]) << " (try --help)\n";
        else if (!arg.empty() && arg[0] == '-')
            std::cerr << "dulmar-sim: unknown option " << dulmar::quoteWord(arg) << " (try --help)\n";
        else
            std::cerr << "dulmar-sim: the script is read from standard input, not " << dulmar::quoteWord(arg)
                      << " (try --help)\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
    FdInBuf inBuf(STDIN_FILENO);
    FdOutBuf outBuf(STDOUT_FILENO);
    std::istream in(&inBuf);
    std::ostream out(&outBuf);
    return dulmar::runScript(in, out, std::cerr);
}

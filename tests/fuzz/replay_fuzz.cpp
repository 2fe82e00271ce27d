// libFuzzer target: raw bytes as a replay file and as a link's fragment.
// What the reader takes must write back to the same text's meaning and play
// to its end; what it refuses must be one readable line. Build and run:
// tests/fuzz/run_fuzz.sh replay_fuzz SECONDS.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "game/recording.h"
#include "game/state_json.h"
#include "support/play_recording.h"

namespace {

[[noreturn]] void broken(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s\n%.400s\n", what, std::string(text).c_str());
    std::abort();
}

// Playing is only worth its time for a short game; the reader is what is
// tried here.
constexpr std::size_t kPlayedRecords = 64;

void check(const std::variant<dulmar::Recording, dulmar::ReplayError>& read, std::string_view text) {
    if (const auto* e = std::get_if<dulmar::ReplayError>(&read)) {
        const std::string m = e->message();
        if (m.empty() || m.size() > 300) broken("an error message of the wrong size", m);
        for (const char c : m)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                broken("a control byte in an error message", m);
        return;
    }
    const auto& r = std::get<dulmar::Recording>(read);
    // The written form may be longer than the text read (a number written
    // in a longer form, "1e-07" for "1e-7"): past the bound, neither form
    // is written.
    const auto writtenOrNot = dulmar::writeReplay(r);
    const auto link = dulmar::replayToFragment(r);
    if (writtenOrNot.has_value() != link.has_value()) broken("a game kept in one form only", text);
    if (!writtenOrNot) return;
    const std::string& written = *writtenOrNot;
    const auto again = dulmar::readReplay(written);
    if (!std::holds_alternative<dulmar::Recording>(again) || std::get<dulmar::Recording>(again) != r)
        broken("a recording that does not read back as written", written);
    const auto fromLink = dulmar::readReplayFragment(*link);
    if (!std::holds_alternative<dulmar::Recording>(fromLink) || std::get<dulmar::Recording>(fromLink) != r)
        broken("a recording that does not read back from its link", written);
    if (r.records.size() <= kPlayedRecords && r.endMs <= 60'000) {
        dulmar::Game game = dulmar::gameFrom(r.start);
        dulmar::testing::playRecording(game, r);
        if (game.now() != r.endMs) broken("a replay that stopped before its end", written);
        (void)dulmar::dumpJson(game);
    }
    (void)text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(dulmar::readReplay(text), text);
    check(dulmar::readReplayFragment(text), text);
    return 0;
}

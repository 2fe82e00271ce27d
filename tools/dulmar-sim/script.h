// The dulmar-sim script language: one command a line, read from a stream.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "game/game.h"

namespace dulmar {

class Game;

// The longest `run` line: a day, so that one line cannot keep the driver
// busy for hours. Virtual time ends at kEndOfTimeMs (game/game.h).
inline constexpr std::int64_t kMaxRunMs = 86'400'000;

struct ScriptOptions {
    // Virtual milliseconds the whole script may run, or -1 for no limit.
    // Once spent, every further `run` advances the clock by what is left,
    // then by nothing, so that a fuzzer's input cannot run for hours; the
    // program itself never sets it.
    std::int64_t virtualMsBudget = -1;
    // Virtual time when the script starts (0 to 2^53), with every timer
    // still off as the load leaves them: lets a test reach the end of
    // virtual time without 10^8 `run` lines. The program starts at 0.
    std::int64_t startMs = 0;
    // Whether `save` and `replay` reach the file system. A fuzzer's runner
    // turns them off: its inputs would write files of any name anywhere.
    // Off, both are lines the driver refuses, and nothing is opened.
    bool files = true;
    // Whether `hint` and `demo` run the computer player, whose search plays
    // thousands of shots a line: far too slow for a fuzzer's inputs, whose
    // runner turns it off (both are then lines the driver refuses).
    bool player = true;
};

// Runs a whole script against a freshly loaded game. Writes dumps and
// message boxes to out, one JSON object a line. Returns 0 at the end of the
// script; 2 after writing "dulmar-sim: line K: REASON" to err for a line it
// cannot read; 1 after writing "dulmar-sim: REASON" to err when in cannot be
// read, out cannot be written or memory runs out. A stream buffer that
// throws std::system_error on failure has its reason reported. A line
// costs about its own length in memory, however many words it has.
int runScript(std::istream& in, std::ostream& out, std::ostream& err, const ScriptOptions& options = {});

// A file's bytes, at most `limit` + 1 of them: enough to tell one too
// large without reading all of it. Throws std::system_error with the
// system's reason.
std::string readFileBytes(const char* path, std::size_t limit);

}  // namespace dulmar

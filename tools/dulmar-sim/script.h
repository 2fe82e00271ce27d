// The dulmar-sim script language: one command a line, read from a stream.
#pragma once

#include <iosfwd>
#include <string>

namespace dulmar {

class Game;

// Runs a whole script against a freshly loaded game. Writes dumps and
// message boxes to out, one JSON object a line. Returns 0 at the end of the
// script, or 2 after writing "dulmar-sim: line K: REASON" to err.
int runScript(std::istream& in, std::ostream& out, std::ostream& err);

// The whole state as one JSON line, without the newline.
std::string dumpJson(const Game& game);

}  // namespace dulmar

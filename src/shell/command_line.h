// The program's own options, read before Qt opens a display, so that
// --help and --version answer on a machine without one.
#pragma once

#include <QByteArray>

#include <optional>

namespace dulmar {

// Reads the command line. Returns the exit status when the program has
// answered already (--help, --version: 0; a word it does not know: 2),
// or nothing when the game is to start, with the replay file named on the
// command line, if any, in *replayFile: the argument's own bytes, as the
// system names the file (not UTF-8, it may still name one). Qt's own options (-platform,
// -display, -style, ...) are let through for QApplication to read.
std::optional<int> answerCommandLine(int argc, char** argv, QByteArray* replayFile = nullptr);

}  // namespace dulmar

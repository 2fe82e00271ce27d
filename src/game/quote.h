// Words from outside (a script, a replay, a command line) as an error
// message shows them.
#pragma once

#include <string>
#include <string_view>

namespace dulmar {

// A word from the input as an error message shows it: its first 40 bytes,
// then "..." if it was longer; control characters, invisible format
// characters (a byte-order mark, a zero-width space, a right-to-left mark)
// and bytes that are not part of valid UTF-8 are written as \xNN, byte by
// byte, so the message stays one readable line whatever the input.
std::string quoteWord(std::string_view word);

}  // namespace dulmar

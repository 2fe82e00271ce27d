// A recording played record by record, as the replay format defines it:
// each record at its time, then the clock up to the end. The tests hold the
// session's replay (the one the program plays) to this.
#pragma once

#include "game/game.h"
#include "game/recording.h"

namespace dulmar::testing {

inline void playRecording(Game& game, const Recording& recording) {
    for (const Input& in : recording.records) game.applyOnGameClock(in);
    game.runUntil(recording.endMs);
    // A box that opened on the way stopped the clock at its instant; the
    // recording goes on to its end, with the table still.
    game.runUntil(recording.endMs);
}

}  // namespace dulmar::testing

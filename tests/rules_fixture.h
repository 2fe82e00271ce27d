// A new game, with helpers that set up a table and answer game-end boxes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/game.h"

namespace dulmar {

// A ball that rolls straight down the open table, far from the others.
inline void roll(Game& game, int n, float left) {
    game.placeBall(n, left, 100);
    game.state().velY(n) = 1;
    game.wakeBall(n);
}

class TableTest : public ::testing::Test {
protected:
    GameState& s() { return game.state(); }
    void wake(int ball) { game.wakeBall(ball); }
    // Answers an open game-end box with OK, as the player would; returns
    // "TITLE: TEXT", or an empty string when none was open.
    std::string answerBox() {
        if (!game.endBoxOpen()) return {};
        std::string box = std::string(kEndBoxTitle) + ": " + std::string(game.endBoxText());
        game.acknowledgeEndBox();
        return box;
    }
    // Ticks ball n until its timer stops; returns how many ticks it took.
    int ticksUntilStopped(int ball, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            game.tickBall(ball);
            if (!game.timer(ball).enabled) return i;
        }
        return -1;
    }
    // Moves every ball other than those listed far apart, out of the way.
    void clearTableExcept(std::initializer_list<int> keep) {
        int slot = 0;
        for (int n = 1; n <= kBalls; ++n) {
            if (std::find(keep.begin(), keep.end(), n) != keep.end()) continue;
            game.placeBall(n, 60.0f + 40.0f * static_cast<float>(slot % 5),
                           330.0f + 30.0f * static_cast<float>(slot / 5));
            ++slot;
        }
    }

    Game game;
};

}  // namespace dulmar

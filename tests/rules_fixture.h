// A loaded game on the headless table, with message boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>

#include <string>
#include <vector>

#include "game/game.h"
#include "headless.h"

namespace dulmar {

class TableTest : public ::testing::Test {
protected:
    TableTest() : game(table) {
        table.onMessageBox = [this](std::string_view text, std::string_view title) {
            boxes.push_back(std::string(title) + ": " + std::string(text));
            if (duringBox) duringBox();
        };
        game.Form_Load();
    }

    GameState& s() { return game.state(); }
    void wake(int ball) {
        table.setTimerInterval(ball, kTimerPeriodMs);
        table.setTimerEnabled(ball, true);
    }
    // Ticks ball n until its timer stops; returns how many ticks it took.
    int ticksUntilStopped(int ball, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            game.Timer_Timer(ball);
            if (!table.timerEnabled(ball)) return i;
        }
        return -1;
    }
    // Moves every ball other than those listed far apart, out of the way.
    void clearTableExcept(std::initializer_list<int> keep) {
        int slot = 0;
        for (int n = 1; n <= kBalls; ++n) {
            if (std::find(keep.begin(), keep.end(), n) != keep.end()) continue;
            table.moveShape(n, 60.0f + 40.0f * static_cast<float>(slot % 5),
                            330.0f + 30.0f * static_cast<float>(slot / 5));
            ++slot;
        }
    }

    HeadlessTable table;
    Game game;
    std::vector<std::string> boxes;
    std::function<void()> duringBox;
};

}  // namespace dulmar

// A player's input as data: what happened and when. Every front end turns
// its events into these records and hands them to Game::apply, which runs
// the ticks due before the record's moment and then the input; so a game is
// its list of records, and the same list plays the same game anywhere.
#pragma once

#include <cstdint>

namespace dulmar {

struct Input {
    enum class Kind : std::uint8_t {
        Time,          // only time passing: the ticks due by then run
        Aim,           // the pointer (or the aim point) moved to (x, y)
        Shoot,         // a double-click on the table
        NewGame,       // Game > New, F2
        EndBoxClosed,  // the player answered the game-end box
    };

    Kind kind = Kind::Time;
    // The moment, in milliseconds on the clock of whoever made the record.
    std::int64_t ms = 0;
    // Table-picture pixels; Aim only.
    float x = 0;
    float y = 0;

    static constexpr Input time(std::int64_t ms) { return {Kind::Time, ms, 0, 0}; }
    static constexpr Input aim(std::int64_t ms, float x, float y) { return {Kind::Aim, ms, x, y}; }
    static constexpr Input shoot(std::int64_t ms) { return {Kind::Shoot, ms, 0, 0}; }
    static constexpr Input newGame(std::int64_t ms) { return {Kind::NewGame, ms, 0, 0}; }
    static constexpr Input endBoxClosed(std::int64_t ms) { return {Kind::EndBoxClosed, ms, 0, 0}; }

    friend constexpr bool operator==(const Input&, const Input&) = default;
};

}  // namespace dulmar

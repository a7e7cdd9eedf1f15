#pragma once

// The game clock as the object model reads it (the delayed-call manager's times and
// frames). The time manager, at manager-context index 7, is the one clock of the player;
// the object model finds it there rather than naming the platform layer above it.
class GameClock
{
public:
    virtual double GetGameClockTime() const = 0;  // the current frame's time, in seconds
    virtual int GetGameClockFrame() const = 0;    // the current frame's number

protected:
    ~GameClock() = default;
};

// The time manager of the manager context; a clock that stands at zero (reported once)
// when there is none.
const GameClock& GetGameClock();

// What the platform answers a renderer that asks: is Space held, what time is it, where does
// the frame-rate line go. Each answer comes from a callback that gets the context, so that a
// host answers from its own state.
#pragma once

#include <cstdint>

struct PlatformAnswers {
    void* context = nullptr;
    // Is Space held at the moment of the call? Sampled once per frame. Null: never.
    bool (*spaceHeld)(void* context) = nullptr;
    // Wrapping 32-bit millisecond clock of 1 ms resolution. Null: the clock stands at 0,
    // so no frame-rate line is ever due.
    uint32_t (*clockMs)(void* context) = nullptr;
    // Receives each frame-rate line, without its newline. Null: lines are dropped.
    void (*reportLine)(void* context, const char* text) = nullptr;
};

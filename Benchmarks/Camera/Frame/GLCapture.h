#pragma once
// The GL table of the frame benchmark, installed before the graphics device is made (the
// device keeps the table it was made with). It passes every call to the driver; or records a
// frame's calls while passing them, so that exactly those calls can be issued again on their
// own; or drops every call but the queries, which leaves the engine's own cost.
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"

#include <cstddef>
#include <string>
#include <vector>

namespace GLCapture
{
enum class Mode
{
    kPass,
    kRecord,
    kDrop
};

// Fills the table from the driver's (LoadGLESFunctions has run) and makes it the active one.
void Install();
void SetMode(Mode mode);
// Forgets the recorded calls and their copied data.
void Clear();
size_t CallCount();
// The recorded glDrawElements and glDrawArrays calls.
size_t DrawCount();
// The entries among the recorded calls that a replay cannot repeat as they were (they make,
// delete or upload GL objects or read pixels back): empty for a frame that replays.
std::vector<std::string> Unreplayable();
// Issues the recorded calls to the driver in order with the recorded arguments. Data the
// calls pointed to and that may not outlive the call (matrices, light and material values,
// index lists, buffer data) was copied at the time; vertex arrays stay where the engine
// keeps them.
void Replay();
}  // namespace GLCapture

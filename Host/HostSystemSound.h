#pragma once
#include <cstdint>

// System sounds, of which the engine plays one: the vibration. This host has no
// vibrator, so each play is counted and printed instead of felt.
const uint32_t kHostSystemSoundVibrate = 4095;

void HostPlaySystemSound(uint32_t soundID);
// How often the sound was played since the program started.
uint64_t HostSystemSoundPlayCount(uint32_t soundID);

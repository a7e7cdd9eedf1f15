#pragma once
#include "Kits/Audio/AudioKit.h"

// The 27 reverb presets the reverb zone and the reverb filter share, by preset number.
constexpr int kReverbPresetCount = 27;
// The preset's record for 0 to 26; null for any other number.
const FMOD_REVERB_PROPERTIES* GetReverbPresetRecord(int preset);

#pragma once
#include "Kits/Audio/AudioKit.h"

#include <string>
#include <vector>

// The kit's own controls, beyond what the engine's audio code calls: where systems created
// from now on send their sound, and, for tests, a record of the system calls made and
// failures injected into them.

enum class FMOD_KitOutputKind
{
    kDevice,    // the playback device (SDL2 audio) when one opens; no device: no drivers
    kNoSound,   // nothing is heard; each update mixes framesPerUpdate frames
    kWavFile,   // each update mixes framesPerUpdate frames into wavPath (16-bit stereo)
    kMemory     // each update mixes framesPerUpdate frames into the system's memory buffer
};

struct FMOD_KitOutputSettings
{
    FMOD_KitOutputKind kind = FMOD_KitOutputKind::kDevice;
    std::string wavPath;
    // Frames mixed per System::update by the outputs without a device: one frame of the
    // player's virtual clock (1/30 s) at 44100 Hz.
    int framesPerUpdate = 1470;
    // What the outputs without a device report as their drivers.
    int driverCount = 1;
    FMOD_SPEAKERMODE driverSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    // The mixer's rate unless setSoftwareFormat chooses another before init.
    int sampleRate = 44100;
};

void FMOD_Kit_SetOutputSettings(const FMOD_KitOutputSettings& settings);
FMOD_KitOutputSettings FMOD_Kit_GetOutputSettings();

// Everything a memory output mixed since the last call (interleaved stereo floats),
// handed over and forgotten.
std::vector<float> FMOD_Kit_TakeMemoryOutput(FMOD::System* system);

// Tests: the next call of the named system operation ("System::init", "FMOD_System_Create",
// "ChannelGroup::addGroup", ...) fails with the result, once. FMOD_Kit_ClearFailures forgets
// the ones not reached.
void FMOD_Kit_FailCall(const std::string& call, FMOD_RESULT result);
void FMOD_Kit_ClearFailures();
// Tests: the names of the system operations called since the last call, in order.
std::vector<std::string> FMOD_Kit_TakeCallTrace();

// Tests: the parameters set on DSP units since the last call, in order (refused ones too).
struct FMOD_KitParameterCall
{
    FMOD::DSP* dsp;
    int index;
    float value;
};
std::vector<FMOD_KitParameterCall> FMOD_Kit_TakeParameterTrace();

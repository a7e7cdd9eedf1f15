/*
 * Registers the audio classes by calling one function for each. The functions are declared by
 * hand, so no class header is needed, and a new class needs both a declaration and a call.
 */
#include "Runtime/Audio/AudioClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_AudioManager();
int RegisterClass_AudioListener();
int RegisterClass_AudioSource();
int RegisterClass_AudioClip();
int RegisterClass_AudioReverbFilter();
int RegisterClass_AudioHighPassFilter();
int RegisterClass_AudioChorusFilter();
int RegisterClass_AudioReverbZone();
int RegisterClass_AudioEchoFilter();
int RegisterClass_AudioLowPassFilter();
int RegisterClass_AudioDistortionFilter();
int RegisterClass_AudioBehaviour();
int RegisterClass_AudioFilter();

void RegisterAudioClasses()
{
    RegisterClass_AudioManager();
    RegisterClass_AudioListener();
    RegisterClass_AudioSource();
    RegisterClass_AudioClip();
    RegisterClass_AudioReverbFilter();
    RegisterClass_AudioHighPassFilter();
    RegisterClass_AudioChorusFilter();
    RegisterClass_AudioReverbZone();
    RegisterClass_AudioEchoFilter();
    RegisterClass_AudioLowPassFilter();
    RegisterClass_AudioDistortionFilter();
    // The order is not base first: AudioChorusFilter, for one, is entered before its base
    // AudioFilter.
    RegisterClass_AudioBehaviour();
    RegisterClass_AudioFilter();
}

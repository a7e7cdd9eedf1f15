#pragma once
#include <nlohmann/json.hpp>

#include <string>

// An AudioClip entry of a source may take its encoded data from a sound file beside the source:
//     {"id": "Tone", "class": "AudioClip", "sound": "Tone.ogg",
//      "fields": {"m_Name": "Tone", "m_3D": false, "m_Stream": 1}}
// "sound" is a path relative to the folder of the source file, inside the content folder. The
// file's bytes become m_AudioData and its extension gives m_Type (.ogg, .wav, .aif/.aiff,
// .mp3, .mod, .it, .s3m, .xm); m_3D and m_Stream come from the fields as for any object.

// Reads the entry's sound file into the stored fields the builder gives the clip. On a refusal
// answers false with the reason.
bool ComposeAudioSound(int classID, const std::string& contentFolder, const std::string& sourceName,
                       const nlohmann::json& sound, nlohmann::json& builderFields, std::string& error);

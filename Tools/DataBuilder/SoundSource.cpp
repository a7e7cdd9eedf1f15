/*
 * Turns the sound file named by an AudioClip entry into the two stored fields that hold its kind
 * and its bytes. ComposeAudioSound goes from the cheap checks to the costly one: class, name,
 * place in the content folder, extension, and only then the read of the file. The first check that
 * fails sets the error and returns, and the builder's fields are written after the last check, so
 * a refusal leaves them as they were.
 */
#include "Tools/DataBuilder/SoundSource.h"
#include "Tools/DataBuilder/SourcePaths.h"
#include "Kits/Audio/AudioKit.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Utilities/StringUtility.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The kit's sound type of a file extension (lower case, without the dot); 0 when unknown.
int SoundTypeOf(const std::string& extension)
{
    // Both spellings of a kind have their own entry, since the lookup compares whole extensions.
    static const std::pair<const char*, int> kTypes[] = {
        {"ogg", FMOD_SOUND_TYPE_OGGVORBIS}, {"wav", FMOD_SOUND_TYPE_WAV}, {"aif", FMOD_SOUND_TYPE_AIFF},
        {"aiff", FMOD_SOUND_TYPE_AIFF},     {"mp2", FMOD_SOUND_TYPE_MPEG}, {"mp3", FMOD_SOUND_TYPE_MPEG},
        {"mod", FMOD_SOUND_TYPE_MOD},       {"it", FMOD_SOUND_TYPE_IT},    {"s3m", FMOD_SOUND_TYPE_S3M},
        {"xm", FMOD_SOUND_TYPE_XM}};
    for (const auto& [name, type] : kTypes)
        if (extension == name)
            return type;
    return 0;
}
}

bool ComposeAudioSound(int classID, const std::string& contentFolder, const std::string& sourceName,
                       const nlohmann::json& sound, nlohmann::json& builderFields, std::string& error)
{
    if (classID != ClassID(AudioClip))
    {
        error = "only an AudioClip takes its data from a sound file";
        return false;
    }
    if (!sound.is_string() || sound.get_ref<const std::string&>().empty())
    {
        error = "\"sound\" must name a sound file beside the source";
        return false;
    }
    const std::string& name = sound.get_ref<const std::string&>();
    fs::path path;
    if (!ResolveBesideSource(contentFolder, sourceName, name, path))
    {
        error = Format("the sound \"%s\" is outside the content folder", name.c_str());
        return false;
    }
    // Lower case lets "Tone.OGG" match the table.
    const std::string extension = ToLower(path.extension().string());
    // extension() keeps the dot, so ".ogg" becomes "ogg". A name without an extension stays empty
    // and matches no entry; substr(1) would throw on it.
    const int type = SoundTypeOf(extension.empty() ? extension : extension.substr(1));
    if (type == 0)
    {
        error = Format("the sound \"%s\" is not of a known kind (.ogg, .wav, .aif, .aiff, .mp2, .mp3, .mod, .it, .s3m, .xm)",
                       name.c_str());
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = Format("the sound cannot be read (%s)", path.c_str());
        return false;
    }
    // Stream buffer iterators take the bytes raw, whereas formatted reading would skip those that
    // look like white space.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        error = Format("the sound \"%s\" is empty", name.c_str());
        return false;
    }
    builderFields["m_Type"] = type;
    // The vector becomes a JSON array with one whole number from 0 to 255 per byte.
    builderFields["m_AudioData"] = bytes;
    return true;
}

/*
 * Turns a clip's encoded data into FMOD sounds and hands out paused channels on them. The data
 * come from a completed download, a range of a file or bytes in memory, looked for in that order.
 * LoadSound makes the sound and reads back its format, and CreateChannel then plays it: samples
 * share one sound, while software streams keep a pool of sound and channel pairs that ReleaseSound
 * empties. The WWWStream functions at the end present a download to FMOD as a file, with one state
 * record per open.
 */
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace
{
// What a download's file callbacks keep between calls.
struct WWWStreamState
{
    // Not owned: closing deletes this record and leaves the download alone.
    AudioDownload* download;
    unsigned position;
    // Fixed at open and not revised as more bytes arrive; seeks are checked against it.
    unsigned estimatedSize;
};
}

int GetFMODSoundTypeFromExtension(const std::string& extension)
{
    if (extension == "mp2" || extension == "mp3")
        return FMOD_SOUND_TYPE_MPEG;
    if (extension == "it")
        return FMOD_SOUND_TYPE_IT;
    if (extension == "xm")
        return FMOD_SOUND_TYPE_XM;
    if (extension == "s3m")
        return FMOD_SOUND_TYPE_S3M;
    if (extension == "mod")
        return FMOD_SOUND_TYPE_MOD;
    if (extension == "wav")
        return FMOD_SOUND_TYPE_WAV;
    return 0;
}

AudioClip::AudioClip(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Format(0), m_Type(0), m_3D(true), m_UseHardware(false), m_Stream(0)
{
}

AudioClip::~AudioClip()
{
    // FMOD may read the download through the sound's file callbacks, so the sound goes before the
    // reference to the download is dropped.
    ReleaseSound();
    if (m_Download != nullptr && m_DownloadRetained)
        m_Download->Release();
}

// Restores the stored settings only; the audio data, stream range, download and current sound stay
// as they are.
void AudioClip::Reset()
{
    Super::Reset();
    m_Format = 0;
    m_Type = 0;
    m_3D = true;
    m_UseHardware = false;
    m_Stream = 0;
}

void AudioClip::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // A wake with this bit set makes no sound: mode 5 skips the load, mode 3 does not.
    if ((awakeMode & 4) == 0)
        LoadSound();
}

void AudioClip::SetAudioData(const void* bytes, size_t size)
{
    const UInt8* first = static_cast<const UInt8*>(bytes);
    m_AudioData.assign(first, first + size);
}

FMOD_MODE AudioClip::GetSoundMode() const
{
    // The two constants differ in two bits only: 0x10 is set for a 3D clip, 0x08 for a 2D one.
    FMOD_MODE mode = m_3D ? 0x4008052u : 0x400804Au;
    // A clip with a file range streams whatever m_Stream says, and must not get the memory flags
    // below.
    if (!m_StreamPath.empty())
        return mode | FMOD_CREATESTREAM;
    mode |= FMOD_OPENMEMORY;
    if (m_Stream == 1)
    {
        switch (m_Type)
        {
        // These types stay compressed in memory and are decoded as they play, so one sound can
        // serve several channels. Type 13 becomes a compressed sample, for example, and type 14 a
        // stream.
        case 22: case 13: case 9: case 20: case 2: case 10: case 21: case 17: case 12:
            mode |= FMOD_CREATECOMPRESSEDSAMPLE;
            break;
        default:
            mode |= FMOD_CREATESTREAM;
            break;
        }
    }
    // Raw data have no header: the record's format, channels and rate describe them.
    if (m_Type == FMOD_SOUND_TYPE_RAW)
        mode |= FMOD_OPENRAW;
    return mode;
}

FMOD_CREATESOUNDEXINFO AudioClip::MakeCreationRecord() const
{
    FMOD_CREATESOUNDEXINFO exinfo;
    // FMOD takes a zero field as not given, so the fields not assigned below depend on this.
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = 124;
    exinfo.length = m_StreamPath.empty() ? UInt32(m_AudioData.size()) : m_StreamSize;
    exinfo.fileoffset = m_StreamPath.empty() ? 0 : m_StreamOffset;
    exinfo.numchannels = m_Channels;
    exinfo.defaultfrequency = m_Frequency;
    exinfo.format = FMOD_SOUND_FORMAT(m_Format);
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE(m_Type);
    return exinfo;
}

// Makes a sound from the file range or else from the stored bytes; null if there is neither.
// freeData matters only for samples in memory: a stream keeps its bytes because CreateChannel may
// open further instances from them.
FMOD::Sound* AudioClip::CreateSoundFromSource(bool freeData)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return nullptr;
    const FMOD_MODE mode = GetSoundMode();
    FMOD::Sound* sound = nullptr;
    if (!m_StreamPath.empty())
        sound = manager->CreateFMODSound(m_StreamPath.c_str(), MakeCreationRecord(), mode, m_UseHardware);
    else if (!m_AudioData.empty())
        sound = manager->CreateFMODSound(m_AudioData.data(), MakeCreationRecord(), mode, m_UseHardware);
    else
        return nullptr;
    // The kit says nothing of data it refused: the clip does, once per attempt.
    if (sound == nullptr)
        TOLVU_LOG(Format("The audio clip '%s' could not be loaded: %s", GetName(),
                         manager->GetLastErrorString().c_str()),
                  kError, GetInstanceID());
    // A sample holds its own decoded copy: the encoded bytes are not needed any more.
    else if (freeData && m_StreamPath.empty() && (mode & FMOD_CREATESTREAM) == 0)
        m_AudioData.clear();
    return sound;
}

FMOD::Sound* AudioClip::CreateFMODSound()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return nullptr;
    if (m_Download != nullptr)
    {
        // Nothing until the download is complete; the caller tries again later.
        if (m_Download->GetProgress() != 1.0f)
            return nullptr;
        FMOD::Sound* sound =
            manager->CreateFMODSoundFromWWW(m_Download.get(), m_3D, m_Type, m_Format, m_Frequency, m_Channels);
        if (sound == nullptr)
            TOLVU_LOG(Format("The audio clip '%s' could not be loaded: %s", m_Download->GetUrl(),
                             manager->GetLastErrorString().c_str()),
                      kError, GetInstanceID());
        return sound;
    }
    return CreateSoundFromSource(true);
}

bool AudioClip::LoadSound()
{
    // The old sound and its instances go first, so a failed load leaves the clip without a sound.
    ReleaseSound();
    m_Sound = CreateFMODSound();
    if (m_Sound == nullptr)
        return false;
    m_LoadState = 0;
    const FMOD_MODE mode = GetSoundMode();
    // The null channel marks an instance that has not been played yet; CreateChannel starts it on
    // first use.
    if ((mode & FMOD_CREATESTREAM) != 0 && !m_UseHardware)
        m_StreamInstances.emplace_back(m_Sound, nullptr);
    // The values FMOD reports replace those set earlier, including a layout given for raw data.
    m_Sound->getFormat(nullptr, nullptr, &m_Channels, &m_BitsPerSample);
    float frequency = 0;
    m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    m_Frequency = int(frequency);
    // A hardware stream is opened here only to learn its format; CreateChannel opens it anew for
    // each play.
    if (m_UseHardware && (mode & FMOD_CREATESTREAM) != 0)
    {
        m_Sound->release();
        m_Sound = nullptr;
    }
    return true;
}

void AudioClip::ReleaseSound()
{
    // With a pool, m_Sound can be one of the pooled sounds, and releasing it separately would free
    // it twice.
    if (m_StreamInstances.empty())
    {
        if (m_Sound != nullptr)
            m_Sound->release();
    }
    else
    {
        for (auto& instance : m_StreamInstances)
        {
            if (instance.second != nullptr)
                instance.second->stop();
            instance.first->release();
        }
        m_StreamInstances.clear();
    }
    m_Sound = nullptr;
}

// Takes one of three routes: a sample or download plays the shared m_Sound, a hardware stream is
// reopened, and a software stream uses an instance from the pool.
FMOD::Channel* AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return nullptr;
    FMOD::Channel* channel = nullptr;
    const FMOD_MODE mode = GetSoundMode();
    if ((mode & FMOD_CREATESTREAM) == 0 || (m_Download != nullptr && m_StreamInstances.empty()))
        channel = manager->PlayFMODSound(m_Sound, true);
    else if (m_UseHardware)
    {
        // Releasing the previous sound also ends its playback, so a hardware stream has one play
        // at a time.
        if (m_Sound != nullptr)
            m_Sound->release();
        m_Sound = CreateSoundFromSource(false);
        channel = manager->PlayFMODSound(m_Sound, true);
    }
    else
    {
        // A stream's sound plays on one channel at a time: an idle instance is reused.
        bool found = false;
        for (auto& instance : m_StreamInstances)
        {
            m_Sound = instance.first;
            if (instance.second == nullptr)
            {
                instance.second = manager->PlayFMODSound(instance.first, true);
                channel = instance.second;
                found = true;
                break;
            }
            bool paused = false;
            if (instance.second->getPaused(&paused) == FMOD_OK)
            {
                bool playing = false;
                instance.second->isPlaying(&playing);
                // Paused counts as busy, because channels are handed out paused and their user may
                // not have started them yet.
                if (playing || paused)
                    continue;
                channel = instance.second;
                found = true;
                break;
            }
            // The stored channel handle no longer answers, so the sound is started again, paused.
            // A failure stores null, and the next call then treats the instance as never played.
            FMOD::Channel* reused = instance.second;
            instance.second =
                manager->GetFMODSystem()->playSound(-2, instance.first, true, &reused) == FMOD_OK ? reused : nullptr;
            channel = instance.second;
            found = true;
            break;
        }
        if (!found)
        {
            // Every instance is busy, so the pool grows: with two streams playing, the next call
            // opens a third sound. Instances stay until ReleaseSound.
            FMOD::Sound* sound = CreateSoundFromSource(false);
            if (sound == nullptr)
                return nullptr;
            channel = manager->PlayFMODSound(sound, true);
            m_StreamInstances.emplace_back(sound, channel);
            m_Sound = sound;
        }
    }
    if (channel != nullptr)
        channel->setMode(m_3D ? FMOD_3D : FMOD_2D);
    return channel;
}

// Doubles as the retry for downloads: each call tries LoadSound again until it succeeds. A clip
// without a download reports ready even if its sound failed to load.
bool AudioClip::IsReadyToPlay()
{
    if (m_Download == nullptr || m_LoadState == 0)
        return true;
    if (!LoadSound())
    {
        m_LoadState = 3;
        return false;
    }
    m_LoadState = 0;
    return true;
}

float AudioClip::GetLength() const
{
    if (m_Sound == nullptr)
        return 0;
    unsigned ms = 0;
    m_Sound->getLength(&ms, FMOD_TIMEUNIT_MS);
    return float(ms) / 1000.0f;
}

unsigned AudioClip::GetSampleCount() const
{
    if (m_Sound == nullptr)
        return 0;
    unsigned samples = 0;
    m_Sound->getLength(&samples, FMOD_TIMEUNIT_PCM);
    return samples;
}

// A decoded sample has dropped its bytes, so LoadSound alone would have nothing to build from and
// the clip is read from disk again. If that does not apply or fails, LoadSound runs directly.
void AudioClip::Reload()
{
    // Read back from its file, the clip's wake makes the sound.
    if (m_AudioData.empty() && m_StreamPath.empty() && m_Download == nullptr && IsPersistent() &&
        GetPersistentManager().ReloadFromDisk(this))
        return;
    LoadSound();
}

bool AudioClip::InitStream(std::unique_ptr<AudioDownload> download)
{
    if (download == nullptr)
        return false;
    std::string extension = GetPathExtension(download->GetUrl() != nullptr ? download->GetUrl() : "");
    // The extension table holds lower case only, so "MP3" must become "mp3" to give type 13. The
    // unsigned char parameter keeps tolower defined for bytes above 127.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    m_Type = GetFMODSoundTypeFromExtension(extension);
    if (m_Type == 0)
    {
        ErrorString(Format("Streaming of '%s' on this platform is not supported", extension.c_str()));
        return false;
    }
    m_Download = std::move(download);
    // Pairs with the Release in the destructor, which the flag below enables.
    m_Download->Retain();
    m_DownloadRetained = true;
    // The result is ignored because the download may be incomplete; IsReadyToPlay tries again.
    LoadSound();
    return true;
}

// --- The file callbacks over a download ------------------------------------------------------

FMOD_RESULT AudioClip::WWWStreamOpen(const char* name, int, unsigned int* filesize, void** handle, void** userdata)
{
    if (name == nullptr || handle == nullptr || userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The name is no string but the object's own address, so these callbacks must not serve sounds
    // opened by path.
    AudioDownload* download = reinterpret_cast<AudioDownload*>(const_cast<char*>(name));
    download->Lock();
    const size_t downloaded = download->GetPartialSize();
    if (downloaded == 0)
    {
        download->Unlock();
        return FMOD_ERR_NOTREADY;
    }
    // The whole size estimated from the progress; without a progress (the expected size is
    // unknown) the bytes there are all that can be promised.
    const float progress = download->GetProgress();
    // Bytes so far divided by the fraction done: 25000 bytes at 0.25 promise 100000.
    double estimate = progress > 0 ? (1.0 / double(progress)) * double(downloaded) : double(downloaded);
    // Converting a double beyond the unsigned range is undefined, hence the cap before the cast.
    estimate = std::min(estimate, double(UINT_MAX));
    WWWStreamState* state = new WWWStreamState{download, 0, unsigned(estimate)};
    *userdata = state;
    *handle = download;
    if (filesize != nullptr)
        *filesize = state->estimatedSize;
    download->Unlock();
    return FMOD_OK;
}

FMOD_RESULT AudioClip::WWWStreamClose(void* handle, void* userdata)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    delete static_cast<WWWStreamState*>(userdata);
    return FMOD_OK;
}

FMOD_RESULT AudioClip::WWWStreamRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread,
                                     void* userdata)
{
    if (handle == nullptr || userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    WWWStreamState& state = *static_cast<WWWStreamState*>(userdata);
    state.download->Lock();
    const size_t downloaded = state.download->GetPartialSize();
    // A seek may land past the bytes that have arrived; without this test the subtraction below
    // would wrap round.
    if (downloaded < state.position)
    {
        state.download->Unlock();
        return FMOD_ERR_NOTREADY;
    }
    // Gives what is there: with 1000 bytes downloaded, position 900 and a request for 400, it
    // copies 100 and reports end of file.
    const unsigned count = unsigned(std::min<size_t>(downloaded - state.position, sizebytes));
    if (count > 0)
        std::memcpy(buffer, state.download->GetPartialData() + state.position, count);
    state.position += count;
    state.download->Unlock();
    if (bytesread != nullptr)
        *bytesread = count;
    return count < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioClip::WWWStreamSeek(void* handle, unsigned int pos, void* userdata)
{
    if (handle == nullptr || userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    WWWStreamState& state = *static_cast<WWWStreamState*>(userdata);
    // The limit is the size promised at open, not what has arrived; a read from beyond the arrived
    // bytes answers not ready.
    if (pos > state.estimatedSize)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    state.position = pos;
    return FMOD_OK;
}

IMPLEMENT_CLASS(AudioClip)
IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

/*
 * Reads a movie's length from its file and imitates playback by waiting that long on the run loop.
 * The reading half searches nested boxes, moov and then mvhd, and yields seconds or a reason for
 * failure. A player does this once, in its constructor; from then on a non-empty m_Error means it
 * cannot play. Play schedules one end call for the time left, Pause and Finish cancel it, and
 * ReachedEnd runs when it comes due. Reports and end calls check m_Alive first, so they do not
 * touch a destroyed player. A list of the live players, guarded by g_Mutex, serves Newest and the
 * full-screen query.
 */
#include "Host/HostMoviePlayer.h"
#include "Host/HostClock.h"
#include "Host/HostConsole.h"
#include "Host/HostRunLoop.h"
#include "Host/HostURL.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// ---- Reading a movie's length ----

namespace
{
// A movie file is a sequence of boxes: a 32-bit big-endian size (1: a 64-bit size
// follows the type; 0: the box runs to the end of its container), a four-letter type,
// then the contents. The movie box "moov" holds the movie header "mvhd".
const int kMaxBoxesPerLevel = 4096;

// Owns the descriptor until destruction, so every early return in HostReadMovieDuration closes the
// file.
class MovieFile
{
public:
    explicit MovieFile(const std::string& path) { m_Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); }
    ~MovieFile()
    {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    bool IsOpen() const { return m_Fd >= 0; }
    bool Size(uint64_t& size) const
    {
        struct stat info;
        if (fstat(m_Fd, &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        size = uint64_t(info.st_size);
        return true;
    }
    bool Read(uint64_t offset, unsigned char* out, size_t size) const
    {
        size_t got = 0;
        while (got < size)
        {
            // pread may deliver fewer bytes than asked, so the loop goes on at offset + got. An
            // interrupted read is tried again; 0 (end of file) and other errors fail the whole
            // read.
            const ssize_t n = pread(m_Fd, out + got, size - got, off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        return true;
    }

private:
    int m_Fd;
};

uint32_t BigEndian32(const unsigned char* p)
{
    // Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 would
    // overflow an int. The bytes 00 00 02 58 give 600.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint64_t BigEndian64(const unsigned char* p)
{
    return uint64_t(BigEndian32(p)) << 32 | BigEndian32(p + 4);
}

// Finds the first box of the type between begin and end; its contents in [from, to).
bool FindBox(const MovieFile& file, uint64_t begin, uint64_t end, const char* type, uint64_t& from, uint64_t& to,
             std::string& error)
{
    // position never passes end, since each step is checked against what is left; that keeps the
    // unsigned end - position from wrapping.
    uint64_t position = begin;
    for (int count = 0; count < kMaxBoxesPerLevel; ++count)
    {
        if (end - position < 8)
        {
            error = std::string("no '") + type + "' box";
            return false;
        }
        unsigned char header[16];
        if (!file.Read(position, header, 8))
        {
            error = "the file could not be read";
            return false;
        }
        uint64_t size = BigEndian32(header);
        uint64_t headerSize = 8;
        if (size == 1)
        {
            if (end - position < 16 || !file.Read(position + 8, header + 8, 8))
            {
                error = "a box is cut short";
                return false;
            }
            size = BigEndian64(header + 8);
            headerSize = 16;
        }
        else if (size == 0)
        {
            size = end - position;
        }
        // A size below the header's own, such as 4, would put the next step inside this header.
        // Comparing with the bytes left, instead of adding size to position, avoids an overflow
        // with a huge 64-bit size.
        if (size < headerSize || size > end - position)
        {
            error = "a box runs past the end of the box or file that holds it";
            return false;
        }
        if (memcmp(header + 4, type, 4) == 0)
        {
            from = position + headerSize;
            to = position + size;
            return true;
        }
        position += size;
    }
    error = "too many boxes";
    return false;
}
}

bool HostReadMovieDuration(const std::string& path, double& seconds, std::string& error)
{
    MovieFile file(path);
    uint64_t size;
    if (!file.IsOpen() || !file.Size(size))
    {
        error = std::string("the movie file cannot be opened: ") + (file.IsOpen() ? "not a regular file" : strerror(errno));
        return false;
    }
    uint64_t movieFrom, movieTo, headerFrom, headerTo;
    // The second search is confined to the contents of moov, so an mvhd box elsewhere in the file
    // is not accepted.
    if (!FindBox(file, 0, size, "moov", movieFrom, movieTo, error) ||
        !FindBox(file, movieFrom, movieTo, "mvhd", headerFrom, headerTo, error))
    {
        error = "not a movie file: " + error;
        return false;
    }
    // Version 0: creation, modification, time scale, duration (32 bits each); version 1:
    // 64-bit creation and modification, a 32-bit time scale, a 64-bit duration.
    unsigned char header[32];
    const uint64_t available = headerTo - headerFrom;
    // The version byte decides how long the header must be, so four bytes are read first and the
    // whole header after that.
    if (available < 4 || !file.Read(headerFrom, header, 4))
    {
        error = "the movie header is cut short";
        return false;
    }
    const unsigned version = header[0];
    const size_t needed = version == 0 ? 20 : 32;
    if (version > 1)
    {
        error = "the movie header has an unknown version";
        return false;
    }
    if (available < needed || !file.Read(headerFrom, header, needed))
    {
        error = "the movie header is cut short";
        return false;
    }
    // The contents start with four bytes of version and flags. Version 0 then has its time scale
    // at 4 + 4 + 4 = 12, version 1 at 4 + 8 + 8 = 20.
    const uint32_t timeScale = version == 0 ? BigEndian32(header + 12) : BigEndian32(header + 20);
    const uint64_t duration = version == 0 ? BigEndian32(header + 16) : BigEndian64(header + 24);
    const bool unknown = version == 0 ? duration == 0xFFFFFFFFu : duration == ~uint64_t(0);
    if (timeScale == 0 || unknown)
    {
        error = "the movie's length is not known";
        return false;
    }
    // The duration counts units of the time scale: 4500 at a scale of 600 is 7.5 seconds.
    seconds = double(duration) / double(timeScale);
    return true;
}

// ---- The player ----

namespace
{
std::mutex g_Mutex;
std::vector<HostMoviePlayer*> g_Players;
std::atomic<bool> g_ViewControllerAvailable{true};

std::string PrintableAddress(const std::string& url)
{
    std::string path;
    return HostPathForFileURL(url, path) ? path : HostURLWithoutPassword(url);
}
}

HostMoviePlayer::HostMoviePlayer(std::string url, bool inWindow)
    : m_URL(std::move(url)), m_InWindow(inWindow), m_Alive(std::make_shared<int>(0))
{
    std::string path;
    if (!HostPathForFileURL(m_URL, path))
        m_Error = "this host plays movies only from files, not from '" + HostURLScheme(m_URL) + "' addresses";
    else if (!HostReadMovieDuration(path, m_Duration, m_Error))
        m_Duration = -1.0;
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Players.push_back(this);
}

HostMoviePlayer::~HostMoviePlayer()
{
    // The end call is cancelled by its id. Reports sent through Post keep no id and lapse once
    // m_Alive is gone.
    if (m_EndCall)
        HostRunLoopCancel(m_EndCall);
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Players.erase(std::remove(g_Players.begin(), g_Players.end(), this), g_Players.end());
}

std::unique_ptr<HostMoviePlayer> HostMoviePlayer::Create(const std::string& url)
{
    if (!HostIsValidURL(url))
        return nullptr;
    std::unique_ptr<HostMoviePlayer> player(new HostMoviePlayer(url, false));
    // The observer is looked up when the report runs, so the caller can still set one between
    // Create and the next turn of the run loop.
    player->Post([](HostMoviePlayer& p) {
        if (p.m_Observer)
            p.m_Observer->MoviePreloadDidFinish(p, p.m_Error);
    });
    return player;
}

void HostMoviePlayer::Post(void (*report)(HostMoviePlayer& player))
{
    std::weak_ptr<int> alive = m_Alive;
    HostRunLoopPerform(0.0, [alive, report, this] {
        // The report may end the player: nothing touches it afterwards.
        if (alive.lock())
            report(*this);
    });
}

void HostMoviePlayer::Play()
{
    if (m_State == kPlaying)
        return;
    // The failure is reported once: Finish moves the state to kFinished, and later calls of Play
    // return silently.
    if (!m_Error.empty())
    {
        if (m_State != kFinished)
            Finish(HostMovieFinishReason::kError);
        return;
    }
    if (m_State == kFinished || m_State == kIdle)
        m_Position = 0.0;
    m_State = kPlaying;
    m_PlayStarted = HostAbsoluteTime();
    HostPrintLine("movie %s playing for %.2f s (this host shows no picture)", PrintableAddress(m_URL).c_str(),
                  m_Duration - m_Position);
    std::weak_ptr<int> alive = m_Alive;
    m_EndCall = HostRunLoopPerform(m_Duration - m_Position, [alive, this] {
        if (alive.lock())
            ReachedEnd();
    });
}

void HostMoviePlayer::Pause()
{
    if (m_State != kPlaying)
        return;
    HostRunLoopCancel(m_EndCall);
    m_EndCall = 0;
    // Four seconds into a 10 s movie m_Position becomes 4.0, and the next Play waits 6 s. The cap
    // matters when the clock has passed the end before the run loop got to the end call.
    m_Position = std::min(m_Duration, m_Position + double(HostAbsoluteTime() - m_PlayStarted) * 1e-9);
    m_State = kPaused;
}

void HostMoviePlayer::Stop()
{
    if (m_State != kPlaying && m_State != kPaused)
        return;
    Finish(HostMovieFinishReason::kStopped);
}

void HostMoviePlayer::ReachedEnd()
{
    // This already runs on the run loop, so the observer is called directly. The state is settled
    // first and nothing is touched after the call, since the observer may play the movie again or
    // destroy the player.
    m_EndCall = 0;
    m_State = kFinished;
    m_Position = 0.0;
    m_FinishReason = HostMovieFinishReason::kEnded;
    if (m_Observer)
        m_Observer->MoviePlaybackDidFinish(*this, m_FinishReason, std::string());
}

void HostMoviePlayer::Finish(HostMovieFinishReason reason)
{
    if (m_EndCall)
        HostRunLoopCancel(m_EndCall);
    m_EndCall = 0;
    m_State = kFinished;
    m_Position = 0.0;
    // Kept in a member because Post takes a plain function pointer, so the lambda cannot capture
    // the reason.
    m_FinishReason = reason;
    Post([](HostMoviePlayer& p) {
        if (p.m_Observer)
            p.m_Observer->MoviePlaybackDidFinish(p, p.m_FinishReason,
                                                 p.m_FinishReason == HostMovieFinishReason::kError ? p.m_Error
                                                                                                  : std::string());
    });
}

bool HostMoviePlayer::IsShownFullScreen() const
{
    return !m_InWindow && (m_State == kPlaying || m_State == kPaused);
}

HostMoviePlayer* HostMoviePlayer::Newest()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Players are appended as they are created and removed when destroyed, so this falls back to
    // the next older one. The pointer is good only while that player lives.
    return g_Players.empty() ? nullptr : g_Players.back();
}

std::unique_ptr<HostMovieViewController> HostMovieViewController::Create(const std::string& url)
{
    if (!HostIsValidURL(url))
        return nullptr;
    std::unique_ptr<HostMovieViewController> controller(new HostMovieViewController());
    controller->m_Player.reset(new HostMoviePlayer(url, true));
    // Playing starts before the caller has the controller, but even a failure is reported on a
    // later turn, so an observer set right after Create hears of it.
    controller->m_Player->Play();
    return controller;
}

bool HostMovieViewControllerAvailable()
{
    return g_ViewControllerAvailable.load();
}

void HostSetMovieViewControllerAvailable(bool available)
{
    g_ViewControllerAvailable.store(available);
}

bool HostMovieIsShownFullScreen()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    for (const HostMoviePlayer* player : g_Players)
        if (player->IsShownFullScreen())
            return true;
    return false;
}

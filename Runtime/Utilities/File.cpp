/*
 * Reads and writes files through stdio streams at positions the caller gives, and adds helpers for
 * paths, directories and whole files. File tracks where its stream stands and whether it last read
 * or wrote, so consecutive accesses need no seek; a failed access sets the position to -1, which
 * forces a seek before the next positioned one. Relative paths are resolved against a directory
 * string held by the process, not the system's working directory, so they pass through
 * PathToAbsolute before a system call sees them.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
// "e" opens close-on-exec, so programs the engine starts do not inherit its files.
const char* const kModeStrings[] = {"rbe", "wbe", "r+be", "abe"};

std::atomic<FileRetrySleepFunction> g_RetrySleep{nullptr};

std::string& CurrentDirectory()
{
    static std::string directory;
    return directory;
}

void SleepBeforeRetry(double seconds)
{
    // The pointer is loaded once, so the function tested is the one called even if another thread
    // replaces it meanwhile.
    if (FileRetrySleepFunction sleep = g_RetrySleep.load())
        sleep(seconds);
    else
        Thread::Sleep(seconds);
}

void LogOpenFailure(const std::string& path)
{
    ErrorString("Failed to open file at path: " + path);
}

bool IsDirectoryEntryDots(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool DeleteAbsolute(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a symbolic link to a directory is itself unlinked and the
    // contents of its target stay.
    if (lstat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str()) == 0;

    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return false;
    while (dirent* entry = readdir(dir))
    {
        if (IsDirectoryEntryDots(entry->d_name))
            continue;
        // Children go first because rmdir takes only an empty directory. The first failure ends
        // the walk, and whatever was deleted before it stays deleted.
        if (!DeleteAbsolute(JoinPath(path, entry->d_name)))
        {
            closedir(dir);
            return false;
        }
    }
    closedir(dir);
    return rmdir(path.c_str()) == 0;
}

std::string ExecutableFolder()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero; the returned length marks the end of the path.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    return GetPathWithoutLastComponent(std::string_view(buffer, size_t(length)));
}

// The mutex guards both the cached path and the function that supplies it.
struct BundlePathState
{
    Mutex mutex;
    std::string path;
    ApplicationBundlePathFunction function = nullptr;
};

BundlePathState& BundlePath()
{
    static BundlePathState state;
    return state;
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat info;
    return lstat(PathToAbsolute(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// True when the file, or a file found below the directory, cannot be opened for reading or is
// locked through another open. isEntry is false for the path first asked about, so a link given
// there is followed.
bool IsInUse(const std::string& path, bool isEntry)
{
    if (IsDirectory(path))
    {
        // A linked directory below the one asked about is not descended into: a link
        // back up the tree would never end.
        if (isEntry && IsSymbolicLink(path))
            return false;
        std::set<std::string> entries;
        // Names that ListDirectory ignores, such as those starting with a dot, take no part in the
        // answer.
        ListDirectory(path, entries);
        for (const std::string& entry : entries)
            if (IsInUse(entry, true))
                return true;
        return false;
    }
    if (!IsRegularFile(path))
        return false;

    File file;
    if (!file.Open(path, kReadPermission))
        return true;
    // The lock is a probe: flock refuses an exclusive lock while another open of the file holds a
    // shared or exclusive one, even within this process.
    bool locked = file.Lock(kFileLockExclusive, false);
    if (locked)
        file.Lock(kFileLockUnlock, false);
    file.Close();
    return !locked;
}
}

// ---------------------------------------------------------------------------------
// File

File::File() : m_Position(0), m_File(nullptr), m_LastAccess(kNoAccess) {}

File::~File()
{
    if (m_File)
        Close();
}

// The source's stream becomes null, so only one of the two objects closes it.
File::File(File&& other) noexcept
    : m_Position(other.m_Position), m_Path(std::move(other.m_Path)), m_File(std::exchange(other.m_File, nullptr)),
      m_LastAccess(other.m_LastAccess)
{
    other.m_Path.clear();
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other)
    {
        if (m_File)
            Close();
        m_Position = other.m_Position;
        m_Path = std::move(other.m_Path);
        other.m_Path.clear();
        m_File = std::exchange(other.m_File, nullptr);
        m_LastAccess = other.m_LastAccess;
    }
    return *this;
}

// Any file already open is closed first, even if the new open then fails. With kRetryOnOpenFail up
// to kOpenAttempts tries are made, with a sleep between them but none after the last.
bool File::Open(const std::string& path, int mode, int flags)
{
    Close();
    std::string absolute = PathToAbsolute(path);
    for (int attempt = 1;; ++attempt)
    {
        m_File = OpenFileWithMode(absolute, mode);
        m_Position = 0;
        m_LastAccess = kNoAccess;
        if (m_File)
        {
            m_Path = path;
            // Appending starts after the existing content, so the tracked position comes from the
            // stream instead of being 0.
            if (mode == kAppendPermission)
                m_Position = ftello(m_File);
            return true;
        }
        if (!(flags & kRetryOnOpenFail) || attempt == kOpenAttempts)
            break;
        SleepBeforeRetry(kRetryDelay);
    }
    if (!(flags & kSilentReturnOnOpenFail))
        LogOpenFailure(path);
    return false;
}

// The result is true even when fclose fails, which is only logged. A caller that must know whether
// its data went out calls Flush first.
bool File::Close()
{
    if (m_File)
    {
        if (fclose(m_File) != 0)
            ErrorString("Closing file " + m_Path);
        m_File = nullptr;
    }
    m_Path.clear();
    m_LastAccess = kNoAccess;
    return true;
}

// Seeks when the stream is elsewhere, when its position is unknown, or when reading and writing
// alternate, since C requires a repositioning between the two on an update stream. After 10 bytes
// are read at 0 the position is 10: a read at 10 goes straight on, while a write at 10 seeks
// first.
bool File::SeekForAccess(int64_t position, Access access)
{
    bool switching = m_LastAccess != kNoAccess && m_LastAccess != access;
    if (position != m_Position || m_Position < 0 || switching)
    {
        if (fseeko(m_File, off_t(position), SEEK_SET) != 0)
        {
            m_Position = -1;
            ErrorString("Seeking in file " + m_Path);
            return false;
        }
        m_Position = position;
    }
    m_LastAccess = access;
    return true;
}

// Returns fewer bytes than asked at the end of the file. An error gives 0, even if some bytes had
// already reached the buffer.
size_t File::Read(int64_t position, void* buffer, size_t length)
{
    if (!m_File)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    if (!SeekForAccess(position, kReadAccess))
        return 0;
    size_t count = fread(buffer, 1, length, m_File);
    if (count < length)
    {
        bool failed = ferror(m_File) != 0;
        // Forget the end-of-file mark too: the file may grow before the next read.
        clearerr(m_File);
        if (failed)
        {
            m_Position = -1;
            ErrorString("Reading from file " + m_Path);
            return 0;
        }
    }
    m_Position += int64_t(count);
    return count;
}

bool File::Write(int64_t position, const void* data, size_t length)
{
    if (!m_File)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (!SeekForAccess(position, kWriteAccess))
        return false;
    // Success means the stream accepted the bytes; they may still sit in its buffer, and an error
    // in writing them out can surface as late as Flush or Close.
    if (fwrite(data, 1, length, m_File) == length)
    {
        m_Position += int64_t(length);
        return true;
    }
    clearerr(m_File);
    m_Position = -1;
    ErrorString("Writing to file " + m_Path);
    return false;
}

// Writes where the stream stands, so it works without a known position.
bool File::Write(const void* data, size_t length)
{
    if (!m_File)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    // A seek by zero bytes meets the rule for changing from reading to writing without moving the
    // stream.
    if (m_LastAccess == kReadAccess && fseeko(m_File, 0, SEEK_CUR) != 0)
    {
        m_Position = -1;
        ErrorString("Seeking in file " + m_Path);
        return false;
    }
    m_LastAccess = kWriteAccess;
    if (fwrite(data, 1, length, m_File) == length)
    {
        // An unknown position must stay unknown: adding 10 to -1 would give 9, which looks valid.
        if (m_Position >= 0)
            m_Position += int64_t(length);
        return true;
    }
    // Part of the data may have gone out: the stream's position is no longer known.
    clearerr(m_File);
    m_Position = -1;
    ErrorString("Writing to file " + m_Path);
    return false;
}

bool File::Flush()
{
    if (!m_File)
        return false;
    if (fflush(m_File) == 0)
        return true;
    clearerr(m_File);
    m_Position = -1;
    ErrorString("Writing to file " + m_Path);
    return false;
}

// The operation goes straight to flock, so the lock belongs to this open file. Without block, a
// conflicting lock makes the call return false at once instead of waiting.
bool File::Lock(int operation, bool block)
{
    if (!m_File)
        return false;
    if (!block)
        operation |= kFileLockNonBlocking;
    return flock(fileno(m_File), operation) == 0;
}

FileRetrySleepFunction SetFileRetrySleepFunction(FileRetrySleepFunction sleep)
{
    // Returns the previous function so that a caller can restore it later; null brings back
    // Thread::Sleep.
    return g_RetrySleep.exchange(sleep);
}

// ---------------------------------------------------------------------------------
// Paths and whole files

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string PathToAbsolute(const std::string& path)
{
    return IsAbsolutePath(path) ? path : JoinPath(CurrentDirectory(), path);
}

std::string GetCurrentDirectory()
{
    return CurrentDirectory();
}

void SetCurrentDirectory(const std::string& path)
{
    CurrentDirectory() = path;
}

FILE* OpenFileWithMode(const std::string& path, int mode)
{
    // The mode indexes kModeStrings, so a value outside the table has to be refused before the
    // lookup.
    if (mode < kReadPermission || mode > kAppendPermission)
    {
        errno = EINVAL;
        return nullptr;
    }
    FILE* file = fopen(PathToAbsolute(path).c_str(), kModeStrings[mode]);
    if (file == nullptr)
        return nullptr;
    // The system opens a directory for reading; to every caller that is not a file.
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))
    {
        fclose(file);
        // Set after fclose, which may change errno itself.
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

// A result of 0 can mean an empty file, one that could not be opened or a failed seek.
int64_t GetFileLength(const std::string& path)
{
    FILE* file = OpenFileWithMode(path, kReadPermission);
    if (file == nullptr)
        return 0;
    int64_t length = 0;
    if (fseeko(file, 0, SEEK_END) == 0)
        length = ftello(file);
    fclose(file);
    return length < 0 ? 0 : length;
}

// If the open fails, contents keeps its old value; if a later step fails, it is emptied.
bool ReadTextFile(std::string& contents, const std::string& path)
{
    FILE* file = OpenFileWithMode(path, kReadPermission);
    if (file == nullptr)
    {
        LogOpenFailure(path);
        return false;
    }
    off_t size = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
    bool ok = size >= 0 && fseeko(file, 0, SEEK_SET) == 0;
    if (ok)
    {
        contents.resize(size_t(size));
        ok = fread(contents.data(), 1, contents.size(), file) == contents.size();
    }
    fclose(file);
    if (!ok)
    {
        contents.clear();
        ErrorString("Reading from file " + path);
    }
    return ok;
}

// Exactly length bytes must be there: a longer file is fine, a shorter one fails but may have
// filled part of the buffer.
bool ReadBytesFromFile(const std::string& path, void* buffer, size_t length)
{
    File file;
    if (!file.Open(path, kReadPermission))
        return false;
    bool ok = file.Read(0, buffer, length) == length;
    file.Close();
    return ok;
}

bool WriteBytesToFile(const void* data, size_t length, const std::string& path)
{
    File file;
    if (!file.Open(path, kWritePermission))
        return false;
    // Flush before closing: a close that cannot write the buffer must fail the call.
    bool ok = file.Write(data, length) && file.Flush();
    file.Close();
    return ok;
}

bool IsDirectory(const std::string& path)
{
    DIR* dir = opendir(PathToAbsolute(path).c_str());
    if (dir == nullptr)
        return false;
    closedir(dir);
    return true;
}

bool IsRegularFile(const std::string& path)
{
    // stat follows links, so a link to a regular file counts as one.
    struct stat info;
    return stat(PathToAbsolute(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// An existing directory counts as success. mkdir makes a single level, so the parent must already
// exist.
bool CreateDirectory(const std::string& path)
{
    if (IsRegularFile(path))
        return false;
    if (IsDirectory(path))
        return true;
    return mkdir(PathToAbsolute(path).c_str(), 0755) == 0;
}

bool DeleteFileOrDirectory(const std::string& path)
{
    return DeleteAbsolute(PathToAbsolute(path));
}

namespace
{
// ASCII case-insensitive comparison of n bytes; the name need not end after them.
bool EqualsIgnoringCase(const char* a, const char* lowercase, size_t n)
{
    // Only the first string is lowered; the second must be given in lower case.
    for (size_t i = 0; i < n; ++i)
        if (ToLower(a[i]) != lowercase[i])
            return false;
    return true;
}
}

bool IsIgnoredDirectoryEntry(const char* name, size_t length)
{
    if (length == 0 || name[0] == '.' || name[length - 1] == '~')
        return true;
    if (length == 3 && EqualsIgnoringCase(name, "cvs", 3))
        return true;
    // For "notes.TMP", 9 characters long, the comparison starts at offset 5 and matches; the
    // length test keeps that offset from going below zero.
    return length >= 4 && EqualsIgnoringCase(name + length - 4, ".tmp", 4);
}

// Adds to the set without clearing it. Each name is joined to the directory as the caller gave it,
// not to its absolute form.
bool ListDirectory(const std::string& directory, std::set<std::string>& paths)
{
    DIR* dir = opendir(PathToAbsolute(directory).c_str());
    if (dir == nullptr)
        return false;
    while (dirent* entry = readdir(dir))
    {
        if (IsDirectoryEntryDots(entry->d_name))
            continue;
        if (!IsIgnoredDirectoryEntry(entry->d_name, strlen(entry->d_name)))
            paths.insert(JoinPath(directory, entry->d_name));
    }
    closedir(dir);
    return true;
}

bool IsFileOrDirectoryInUse(const std::string& path)
{
    return IsInUse(path, false);
}

// Has no effect once a non-empty path has been cached, so it must be called before the first
// GetApplicationBundlePath.
void SetApplicationBundlePathFunction(ApplicationBundlePathFunction function)
{
    BundlePathState& state = BundlePath();
    MutexAutoLock lock(state.mutex);
    state.function = function;
}

std::string GetApplicationBundlePath()
{
    BundlePathState& state = BundlePath();
    MutexAutoLock lock(state.mutex);
    // An empty result is not kept as an answer: the next call tries again. The function runs with
    // the mutex held.
    if (state.path.empty())
        state.path = state.function ? state.function() : ExecutableFolder();
    return state.path;
}

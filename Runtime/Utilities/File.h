#pragma once
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

// Open modes.
enum FilePermission
{
    kReadPermission = 0,       // "rb"
    kWritePermission = 1,      // "wb": create or truncate
    kReadWritePermission = 2,  // "r+b": an existing file
    kAppendPermission = 3      // "ab"
};

// Open flags (bit mask).
enum FileOpenFlags
{
    kNormalBehavior = 0,
    kSilentReturnOnOpenFail = 1,  // no log when opening fails
    kRetryOnOpenFail = 2          // try 5 times, 0.05 s apart
};

// File::Lock operations; non-blocking is added when the caller does not block.
enum FileLockOperation
{
    kFileLockExclusive = 2,
    kFileLockNonBlocking = 4,
    kFileLockUnlock = 8
};

// A buffered file with positioned access. It remembers where it believes the stream
// is, so sequential reads and writes do not seek; after a failed access the position
// is unknown (-1) and the next access seeks. Failures are logged and reported by the
// result. One thread at a time.
class File
{
public:
    static const int kOpenAttempts = 5;
    static constexpr double kRetryDelay = 0.05;

    File();
    // Closes a file left open, so buffered writes are not lost.
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes a file already open first. A directory does not open as a file.
    bool Open(const std::string& path, int mode, int flags = kNormalBehavior);
    // Always true; a failed close (buffered data not written) is logged.
    bool Close();

    // Bytes read; fewer than length only at the end of the file; 0 on failure.
    size_t Read(int64_t position, void* buffer, size_t length);
    bool Write(int64_t position, const void* data, size_t length);
    // Writes at the current position.
    bool Write(const void* data, size_t length);
    // Pushes buffered writes to the system; false (logged) when they could not be written.
    bool Flush();
    // Advisory lock on the open file (kFileLockExclusive or kFileLockUnlock): true
    // when granted. Without block, fails at once when another holder has it.
    bool Lock(int operation, bool block);

    bool IsOpen() const { return m_File != nullptr; }
    int64_t GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }

private:
    enum Access
    {
        kNoAccess,
        kReadAccess,
        kWriteAccess
    };
    bool SeekForAccess(int64_t position, Access access);

    int64_t m_Position;
    std::string m_Path;
    FILE* m_File;
    // stdio needs a seek between a read and a write on one stream.
    Access m_LastAccess;
};

// The pause between retried opens (Thread::Sleep unless replaced; tests count the
// pauses without waiting). Returns the previous one; null restores the default.
typedef void (*FileRetrySleepFunction)(double seconds);
FileRetrySleepFunction SetFileRetrySleepFunction(FileRetrySleepFunction sleep);

// Relative paths are taken from the current directory, which the player sets once
// at start-up (empty until then: relative to the process's working directory).
bool IsAbsolutePath(const std::string& path);
std::string PathToAbsolute(const std::string& path);
std::string GetCurrentDirectory();
void SetCurrentDirectory(const std::string& path);

// Unless noted, each function below makes its path absolute first and does not log.

// A stdio stream in the given mode, or null (also for a directory or a bad mode).
FILE* OpenFileWithMode(const std::string& path, int mode);
// Size in bytes; 0 when the file cannot be opened.
int64_t GetFileLength(const std::string& path);
// The whole file; false (logged) when it cannot be opened or read.
bool ReadTextFile(std::string& contents, const std::string& path);
// True when the file holds at least length bytes and they were read (open failures logged).
bool ReadBytesFromFile(const std::string& path, void* buffer, size_t length);
// Creates or truncates the file and writes the bytes; false (logged) on any failure.
bool WriteBytesToFile(const void* data, size_t length, const std::string& path);

bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
// False over a regular file, true when the directory exists; parents are not made.
bool CreateDirectory(const std::string& path);
// Deletes a file, or a directory with everything in it, without following symbolic
// links. Stops at the first entry that cannot be deleted.
bool DeleteFileOrDirectory(const std::string& path);
// Adds JoinPath (directory as given, name) for every entry not ignored; false when the
// directory cannot be opened. The set keeps the paths in byte order.
bool ListDirectory(const std::string& directory, std::set<std::string>& paths);
// Names that listings skip: empty, hidden ('.' first), "cvs" in any case, editor
// backups ('~' last) and temporary files (".tmp" last, any case).
bool IsIgnoredDirectoryEntry(const char* name, size_t length);
// True when a file, or any file below a directory, is locked by another holder or
// cannot be opened (logged).
bool IsFileOrDirectoryInUse(const std::string& path);

// The folder the application's data lives beside: the running program's folder,
// unless the host installs another answer before the first call. Computed once.
typedef std::string (*ApplicationBundlePathFunction)();
void SetApplicationBundlePathFunction(ApplicationBundlePathFunction function);
std::string GetApplicationBundlePath();

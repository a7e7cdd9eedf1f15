/*
 * Exercises file access on a real Linux file system: opening, positioned reads and writes,
 * retries, locks, whole-file helpers, directory listing, creation and deletion, and the path of
 * the program's folder. The fixture gives each of its tests a temporary directory of its own, and
 * the tests build paths and files in it through the fixture's helpers. A log capture placed before
 * the calls under test collects their messages, so a test can check both the returned result and
 * how many errors were logged. Opens that retry call a recording function, whose entries stand for
 * the pauses.
 */
#include "Runtime/Utilities/File.h"

#include "Common/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// The pauses requested so far, shared by the recorder and the tests; SetUp empties it so that no
// test sees another's entries.
std::vector<double> g_Sleeps;
void RecordSleep(double seconds)
{
    g_Sleeps.push_back(seconds);
}

// A fresh directory per test, removed afterwards. Retried opens pause through a
// recorder instead of sleeping.
class FileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so it needs this writable string, and root
        // takes the name only afterwards.
        std::string pattern = testing::TempDir() + "tolvu-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        g_Sleeps.clear();
        // The sleep hook and the current directory outlive a single test, so both are saved here
        // and put back in TearDown for the tests that follow.
        previousSleep = SetFileRetrySleepFunction(RecordSleep);
        savedDirectory = GetCurrentDirectory();
    }
    void TearDown() override
    {
        SetFileRetrySleepFunction(previousSleep);
        // Leave the temporary directory before deleting it, as some tests make it current.
        SetCurrentDirectory(savedDirectory);
        EXPECT_TRUE(DeleteFileOrDirectory(root));
    }

    std::string Path(const char* name) const { return JoinPath(root, name); }
    void Make(const char* name, const std::string& contents)
    {
        // A fatal assertion here ends only this helper; the failure is recorded and the calling
        // test goes on.
        ASSERT_TRUE(WriteBytesToFile(contents.data(), contents.size(), Path(name))) << name;
    }
    std::string Contents(const char* name)
    {
        std::string s;
        EXPECT_TRUE(ReadTextFile(s, Path(name))) << name;
        return s;
    }

    std::string root;
    std::string savedDirectory;
    FileRetrySleepFunction previousSleep = nullptr;
};
}

TEST_F(FileTest, OpenModes)
{
    LogCapture log;
    File file;
    // Write: creates, then truncates.
    ASSERT_TRUE(file.Open(Path("f"), kWritePermission));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetPath(), Path("f"));
    EXPECT_TRUE(file.Write("0123456789", 10));
    EXPECT_EQ(file.GetPosition(), 10);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetPath(), "");
    EXPECT_EQ(Contents("f"), "0123456789");

    // Read.
    char buffer[16] = {};
    ASSERT_TRUE(file.Open(Path("f"), kReadPermission));
    EXPECT_EQ(file.Read(2, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_FALSE(file.Write(0, "x", 1)) << "a file opened for reading takes no writes";
    EXPECT_TRUE(log.Contains("Writing to file " + Path("f")));
    file.Close();

    // Read and write an existing file, in place.
    ASSERT_TRUE(file.Open(Path("f"), kReadWritePermission));
    EXPECT_TRUE(file.Write(4, "ab", 2));
    EXPECT_EQ(file.Read(0, buffer, 10), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123ab6789");
    // C streams need a seek or flush between a read and a following write, so the file object has
    // to take care of the switch. The read ended at offset 10, where the new byte goes.
    EXPECT_TRUE(file.Write("!", 1)) << "a write straight after a read lands at the current position";
    file.Close();
    EXPECT_EQ(Contents("f"), "0123ab6789!");

    // Append: the position starts at the end.
    ASSERT_TRUE(file.Open(Path("f"), kAppendPermission));
    EXPECT_EQ(file.GetPosition(), 11);
    EXPECT_TRUE(file.Write("+", 1));
    EXPECT_EQ(file.GetPosition(), 12);
    file.Close();
    EXPECT_EQ(Contents("f"), "0123ab6789!+");

    ASSERT_TRUE(file.Open(Path("f"), kWritePermission));
    file.Close();
    EXPECT_EQ(Contents("f"), "") << "write mode truncates";

    log.Clear();
    EXPECT_FALSE(file.Open(Path("missing"), kReadWritePermission)) << "r+b needs an existing file";
    EXPECT_FALSE(file.Open(Path("f"), 4));
    EXPECT_FALSE(file.Open(Path("f"), -1));
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_FALSE(IsRegularFile(Path("missing")));
}

TEST_F(FileTest, PositionedReadsTrackThePosition)
{
    Make("f", "abcdefgh");
    File file;
    ASSERT_TRUE(file.Open(Path("f"), kReadPermission));
    char buffer[16];
    EXPECT_EQ(file.Read(0, buffer, 3), 3u);
    EXPECT_EQ(file.GetPosition(), 3);
    EXPECT_EQ(file.Read(3, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "def");
    // A short read at the end is not an error.
    LogCapture log;
    // The file has 8 bytes, so 10 asked from offset 6 yield 2.
    EXPECT_EQ(file.Read(6, buffer, 10), 2u);
    EXPECT_EQ(std::string(buffer, 2), "gh");
    EXPECT_EQ(file.GetPosition(), 8);
    EXPECT_EQ(file.Read(8, buffer, 4), 0u);
    EXPECT_EQ(log.Count(), 0u);
    // Going back works after reaching the end.
    EXPECT_EQ(file.Read(1, buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "bc");

    // A failed seek leaves the position unknown and is logged.
    EXPECT_EQ(file.Read(-5, buffer, 2), 0u);
    EXPECT_EQ(file.GetPosition(), -1);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Seeking in file " + Path("f"));
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    EXPECT_EQ(file.Read(4, buffer, 1), 1u) << "the next access seeks again";
    EXPECT_EQ(buffer[0], 'e');
}

TEST_F(FileTest, RetryRuleSleepsBetweenAttemptsAndLogsOnce)
{
    struct Case
    {
        int flags;
        size_t sleeps;
        size_t logs;
    };
    // Retrying and silence are independent: the retry flag alone decides on the four pauses, the
    // silent flag alone on whether the failure is logged. Repeated attempts still give a single
    // message.
    const Case cases[] = {
        {kNormalBehavior, 0, 1},
        {kSilentReturnOnOpenFail, 0, 0},
        {kRetryOnOpenFail, 4, 1},
        {kRetryOnOpenFail | kSilentReturnOnOpenFail, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        g_Sleeps.clear();
        LogCapture log;
        File file;
        EXPECT_FALSE(file.Open(Path("missing"), kReadPermission, c.flags));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(g_Sleeps, std::vector<double>(c.sleeps, 0.05));
        // Fatal, so that the entry below is not read from a list shorter than expected.
        ASSERT_EQ(log.Count(), c.logs);
        if (c.logs)
        {
            EXPECT_EQ(log.Entries()[0].message, "Failed to open file at path: " + Path("missing"));
            EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
        }
    }

    // An open that succeeds does not pause.
    Make("present", "x");
    g_Sleeps.clear();
    File file;
    EXPECT_TRUE(file.Open(Path("present"), kReadPermission, kRetryOnOpenFail));
    EXPECT_TRUE(g_Sleeps.empty());
}

TEST_F(FileTest, AccessWithoutAnOpenFileIsRefused)
{
    LogCapture log;
    File file;
    char buffer[4];
    EXPECT_EQ(file.Read(0, buffer, 4), 0u);
    EXPECT_FALSE(file.Write(0, "ab", 2));
    EXPECT_FALSE(file.Write("ab", 2));
    // Lock fails without a message and closing an unopened file counts as success, so the log
    // holds just the one read and the two writes.
    EXPECT_FALSE(file.Lock(kFileLockExclusive, false));
    EXPECT_TRUE(file.Close());
    ASSERT_EQ(log.Count(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "Reading failed because the file was not opened");
    EXPECT_EQ(log.Entries()[1].message, "Writing failed because the file was not opened");
    EXPECT_EQ(log.Entries()[2].message, "Writing failed because the file was not opened");
}

TEST_F(FileTest, MissingPathGivesLoggedFailures)
{
    LogCapture log;
    const std::string missing = Path("nowhere/file");
    std::string text = "old";
    char buffer[4];
    EXPECT_FALSE(ReadTextFile(text, missing));
    EXPECT_FALSE(ReadBytesFromFile(missing, buffer, 4));
    EXPECT_FALSE(WriteBytesToFile("x", 1, missing)) << "the folder does not exist";
    EXPECT_EQ(log.CountContaining("Failed to open file at path: " + missing), 3u);
    // A missing file has length 0, the same as an empty one, so the length cannot tell them apart.
    EXPECT_EQ(GetFileLength(missing), 0);
    EXPECT_EQ(OpenFileWithMode(missing, kReadPermission), nullptr);
    EXPECT_EQ(log.Count(), 3u) << "the queries do not log";
}

TEST_F(FileTest, DirectoryWhereAFileIsExpected)
{
    ASSERT_TRUE(CreateDirectory(Path("dir")));
    LogCapture log;
    File file;
    // On Linux a directory can be opened for reading with fopen, and only the reads fail, so Open
    // has to reject it by a check of its own.
    EXPECT_FALSE(file.Open(Path("dir"), kReadPermission));
    EXPECT_FALSE(file.IsOpen());
    std::string text;
    EXPECT_FALSE(ReadTextFile(text, Path("dir")));
    char buffer[4];
    EXPECT_FALSE(ReadBytesFromFile(Path("dir"), buffer, 4));
    EXPECT_FALSE(WriteBytesToFile("x", 1, Path("dir")));
    EXPECT_EQ(log.CountContaining("Failed to open file at path: " + Path("dir")), 4u);
    EXPECT_EQ(log.Count(), 4u);
    EXPECT_EQ(GetFileLength(Path("dir")), 0);
    EXPECT_EQ(OpenFileWithMode(Path("dir"), kReadPermission), nullptr);
    EXPECT_TRUE(IsDirectory(Path("dir")));
}

TEST_F(FileTest, UnreadableContentsGiveLoggedFailures)
{
    // Opens, but every read fails (nothing is mapped at address 0).
    LogCapture log;
    File file;
    ASSERT_TRUE(file.Open("/proc/self/mem", kReadPermission));
    char buffer[16];
    EXPECT_EQ(file.Read(0, buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(file.GetPosition(), -1);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Reading from file /proc/self/mem");
    EXPECT_FALSE(ReadBytesFromFile("/proc/self/mem", buffer, sizeof(buffer)));
    EXPECT_EQ(log.Count(), 2u);
    file.Close();
}

TEST_F(FileTest, FilesWithoutReadPermissionGiveLoggedFailures)
{
    Make("secret", "hidden");
    ASSERT_EQ(chmod(Path("secret").c_str(), 0), 0);
    // mkdtemp creates the directory with mode 0700, which would stop another user from even
    // reaching the file; widening it makes the file's own mode the cause of the failure.
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    // The child exits with 0 only if the open and the read fail, text stays empty, the unreadable
    // file counts as in use, and exactly three messages were logged. Exit code 3 means the change
    // of user failed. The group has to change before the user, since an ordinary user may no
    // longer change it. What the child finds reaches the test only through the exit code and the
    // text on stderr.
    const std::string secret = Path("secret");
    // Permissions do not bind the superuser: check as an ordinary user, in a child.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(3);
            LogCapture log;
            std::string text;
            File file;
            bool opened = file.Open(secret, kReadPermission);
            bool read = ReadTextFile(text, secret);
            bool inUse = IsFileOrDirectoryInUse(secret);
            fprintf(stderr, "[%s]", log.Entries().empty() ? "" : log.Entries().back().message.c_str());
            _exit(!opened && !read && inUse && log.Count() == 3 && text.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "\\[Failed to open file at path: .*secret\\]");
}

TEST_F(FileTest, FailedWritesAreReported)
{
    LogCapture log;
    File file;
    // This device accepts an open but fails writes with a full-disk error.
    ASSERT_TRUE(file.Open("/dev/full", kWritePermission));
    // 65536 bytes are more than the stream buffers, so the write reaches the device and the
    // failure shows at once.
    std::vector<char> big(1 << 16, 'x');
    EXPECT_FALSE(file.Write(0, big.data(), big.size()));
    EXPECT_EQ(file.GetPosition(), -1);
    EXPECT_TRUE(log.Contains("Writing to file /dev/full"));
    log.Clear();
    // A small write only fills the buffer; closing cannot write it out.
    EXPECT_TRUE(file.Write("y", 1));
    // Close answers true even though the byte was lost; here the failure appears only in the log.
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(log.Contains("Closing file /dev/full"));

    // The whole-file writer does not report a lost buffer as success.
    log.Clear();
    // The helper has to push its buffer out before it can answer, since one byte would otherwise
    // seem written.
    EXPECT_FALSE(WriteBytesToFile("y", 1, "/dev/full"));
    EXPECT_TRUE(log.Contains("Writing to file /dev/full"));
}

TEST_F(FileTest, WholeFileHelpers)
{
    // The explicit length keeps the embedded zero byte. The literal has 17 characters, so the 18th
    // byte is its terminating zero.
    const std::string data("line one\n\0binary\xff", 18);
    ASSERT_TRUE(WriteBytesToFile(data.data(), data.size(), Path("w")));
    EXPECT_EQ(GetFileLength(Path("w")), 18);
    std::string text = "old";
    EXPECT_TRUE(ReadTextFile(text, Path("w")));
    EXPECT_EQ(text, data);

    char buffer[32];
    EXPECT_TRUE(ReadBytesFromFile(Path("w"), buffer, 8));
    EXPECT_EQ(std::string(buffer, 8), "line one");
    EXPECT_TRUE(ReadBytesFromFile(Path("w"), buffer, 18));
    EXPECT_FALSE(ReadBytesFromFile(Path("w"), buffer, 19)) << "the file is shorter than asked";

    ASSERT_TRUE(WriteBytesToFile("", 0, Path("empty")));
    EXPECT_TRUE(ReadTextFile(text, Path("empty")));
    EXPECT_EQ(text, "");
    EXPECT_EQ(GetFileLength(Path("empty")), 0);

    // Relative paths resolve against the current directory.
    SetCurrentDirectory(root);
    EXPECT_TRUE(IsRegularFile("w"));
    EXPECT_EQ(GetFileLength("w"), 18);
    File file;
    EXPECT_TRUE(file.Open("w", kReadPermission));
    // The path is kept as given, not resolved to a full one.
    EXPECT_EQ(file.GetPath(), "w");
}

TEST_F(FileTest, DirectoryListingSkipsIgnoredEntries)
{
    // Skipped are the names starting with a dot, CVS, the one with a trailing tilde and the one
    // ending in .TMP; z.tmpfile stays because .tmp is only part of its extension. With the
    // directory sub, five entries remain.
    for (const char* name : {"b", "a", ".svn", "CVS", "backup~", "x.TMP", "Level0", "z.tmpfile"})
        Make(name, "1");
    ASSERT_TRUE(CreateDirectory(Path("sub")));
    ASSERT_TRUE(CreateDirectory(Path(".hidden")));

    std::set<std::string> paths;
    ASSERT_TRUE(ListDirectory(root, paths));
    const std::set<std::string> expected = {Path("Level0"), Path("a"), Path("b"), Path("sub"), Path("z.tmpfile")};
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(*paths.begin(), Path("Level0")) << "byte order: upper case first";

    // The directory string is kept as the caller wrote it.
    SetCurrentDirectory(GetPathWithoutLastComponent(root));
    const std::string relative = GetLastPathComponent(root);
    std::set<std::string> relativePaths;
    ASSERT_TRUE(ListDirectory(relative + "/", relativePaths));
    EXPECT_EQ(relativePaths.count(relative + "/sub"), 1u);
    EXPECT_EQ(relativePaths.size(), 5u);

    std::set<std::string> none;
    EXPECT_FALSE(ListDirectory(Path("missing"), none));
    EXPECT_FALSE(ListDirectory(Path("a"), none)) << "a file is not a directory";
    EXPECT_TRUE(none.empty());
}

TEST_F(FileTest, CreateDirectory)
{
    EXPECT_TRUE(CreateDirectory(Path("d")));
    EXPECT_TRUE(IsDirectory(Path("d")));
    struct stat info;
    ASSERT_EQ(stat(Path("d").c_str(), &info), 0);
    // Drops the write bits of group and others from both sides, so a directory made with 0775
    // passes as well as one with 0755.
    EXPECT_EQ(info.st_mode & 0777 & ~0022u, 0755u & ~0022u);
    EXPECT_TRUE(CreateDirectory(Path("d"))) << "an existing directory";

    Make("file", "keep");
    EXPECT_FALSE(CreateDirectory(Path("file")));
    EXPECT_EQ(Contents("file"), "keep");
    EXPECT_FALSE(CreateDirectory(Path("no/parent"))) << "parents are not made";

    EXPECT_FALSE(IsDirectory(Path("file")));
    EXPECT_TRUE(IsRegularFile(Path("file")));
    EXPECT_FALSE(IsRegularFile(Path("d")));
    EXPECT_FALSE(IsRegularFile("/dev/null"));
}

TEST_F(FileTest, RecursiveDeleteDoesNotFollowLinks)
{
    // Outside the tree: must survive.
    ASSERT_TRUE(CreateDirectory(Path("outside")));
    Make("outside/precious", "data");

    ASSERT_TRUE(CreateDirectory(Path("tree")));
    ASSERT_TRUE(CreateDirectory(Path("tree/sub")));
    ASSERT_TRUE(CreateDirectory(Path("tree/sub/deeper")));
    Make("tree/a", "1");
    Make("tree/.hidden", "1");
    Make("tree/sub/deeper/b", "2");
    // The three links lead to a directory, to a file and to nothing. Following the first would
    // empty outside, and a check that follows the last would take it for missing and leave it
    // behind, so the tree could not be removed.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/sub/linkdir").c_str()), 0);
    ASSERT_EQ(symlink(Path("outside/precious").c_str(), Path("tree/linkfile").c_str()), 0);
    ASSERT_EQ(symlink(Path("nowhere").c_str(), Path("tree/dangling").c_str()), 0);

    EXPECT_TRUE(DeleteFileOrDirectory(Path("tree")));
    EXPECT_FALSE(IsDirectory(Path("tree")));
    struct stat info;
    // lstat does not follow links, so even a dangling link left under this name would be noticed.
    EXPECT_NE(lstat(Path("tree").c_str(), &info), 0);
    EXPECT_EQ(Contents("outside/precious"), "data");

    // A link itself is deleted, not what it names.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("link").c_str()), 0);
    EXPECT_TRUE(DeleteFileOrDirectory(Path("link")));
    EXPECT_TRUE(IsDirectory(Path("outside")));

    EXPECT_TRUE(DeleteFileOrDirectory(Path("outside/precious")));
    EXPECT_FALSE(IsRegularFile(Path("outside/precious")));
    EXPECT_FALSE(DeleteFileOrDirectory(Path("missing")));
}

TEST_F(FileTest, SecondLockOnAFileInUseFails)
{
    ASSERT_TRUE(CreateDirectory(Path("cache")));
    ASSERT_TRUE(CreateDirectory(Path("cache/inner")));
    Make("cache/inner/data", "x");
    Make("cache/other", "y");
    // A link back up the tree must not make the walk endless.
    ASSERT_EQ(symlink(Path("cache").c_str(), Path("cache/inner/loop").c_str()), 0);

    EXPECT_FALSE(IsFileOrDirectoryInUse(Path("cache/inner/data")));
    EXPECT_FALSE(IsFileOrDirectoryInUse(Path("cache")));

    // Both objects are in the same process, so the lock has to belong to the individual open
    // rather than to the process for the second one to be refused.
    File holder, second;
    ASSERT_TRUE(holder.Open(Path("cache/inner/data"), kReadPermission));
    ASSERT_TRUE(second.Open(Path("cache/inner/data"), kReadPermission));
    EXPECT_TRUE(holder.Lock(kFileLockExclusive, false));
    EXPECT_FALSE(second.Lock(kFileLockExclusive, false));
    EXPECT_TRUE(IsFileOrDirectoryInUse(Path("cache/inner/data")));
    // One locked file two levels down makes the whole directory count as in use, while its
    // unlocked neighbour does not.
    EXPECT_TRUE(IsFileOrDirectoryInUse(Path("cache")));
    EXPECT_FALSE(IsFileOrDirectoryInUse(Path("cache/other")));

    EXPECT_TRUE(holder.Lock(kFileLockUnlock, false));
    EXPECT_TRUE(second.Lock(kFileLockExclusive, true));
    EXPECT_TRUE(IsFileOrDirectoryInUse(Path("cache")));
    second.Close();  // closing releases the lock
    EXPECT_FALSE(IsFileOrDirectoryInUse(Path("cache")));

    EXPECT_FALSE(IsFileOrDirectoryInUse("/dev/null")) << "not a regular file";
    EXPECT_FALSE(IsFileOrDirectoryInUse(Path("missing")));
}

TEST_F(FileTest, FileObjectsMoveAndCloseOnDestruction)
{
    {
        File file;
        ASSERT_TRUE(file.Open(Path("f"), kWritePermission));
        ASSERT_TRUE(file.Write("kept", 4));
        // The move hands over the open stream with its position and unwritten bytes; the old
        // object must no longer close it.
        File moved(std::move(file));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(moved.IsOpen());
        EXPECT_EQ(moved.GetPosition(), 4);
    }
    EXPECT_EQ(Contents("f"), "kept") << "the buffered bytes were written when the object died";

    File a;
    ASSERT_TRUE(a.Open(Path("f"), kReadPermission));
    File b;
    b = std::move(a);
    char buffer[4];
    EXPECT_EQ(b.Read(0, buffer, 4), 4u);
    // Reopening closes the previous file first.
    EXPECT_TRUE(b.Open(Path("g"), kWritePermission));
    EXPECT_EQ(b.GetPath(), Path("g"));
}

TEST(ApplicationBundlePath, IsTheProgramsFolderByDefault)
{
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length; a
    // failure gives -1.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    ASSERT_GT(n, 0);
    const std::string program(buffer, size_t(n));
    // This call must come before the provider is installed: the first answer is kept for the whole
    // process, so a provider set earlier could decide it.
    const std::string bundle = GetApplicationBundlePath();
    EXPECT_EQ(bundle, GetPathWithoutLastComponent(program));
    EXPECT_EQ(JoinPath(bundle, "Data"), GetPathWithoutLastComponent(program) + "/Data");

    // Computed once: a provider installed later does not change the answer.
    SetApplicationBundlePathFunction([] { return std::string("/elsewhere"); });
    EXPECT_EQ(GetApplicationBundlePath(), bundle);
    SetApplicationBundlePathFunction(nullptr);
}

#include "Host/HostUserDefaults.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
typedef HostUserDefaults::Dictionary Dictionary;
typedef HostUserDefaults::Value Value;

Value Integer(int32_t v)
{
    Value value;
    value.type = HostUserDefaults::kInteger;
    value.integer = v;
    return value;
}
Value Real(float v)
{
    Value value;
    value.type = HostUserDefaults::kFloat;
    value.real = v;
    return value;
}
Value Text(const std::string& v)
{
    Value value;
    value.type = HostUserDefaults::kString;
    value.text = v;
    return value;
}

void ExpectSameValues(const Dictionary& expected, const Dictionary& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (const auto& [key, value] : expected)
    {
        auto it = actual.find(key);
        ASSERT_NE(it, actual.end()) << key;
        EXPECT_EQ(value.type, it->second.type) << key;
        EXPECT_EQ(value.integer, it->second.integer) << key;
        EXPECT_EQ(value.text, it->second.text) << key;
        if (std::isnan(value.real))
        {
            EXPECT_TRUE(std::isnan(it->second.real)) << key;
        }
        else
        {
            EXPECT_EQ(value.real, it->second.real) << key;
            EXPECT_EQ(std::signbit(value.real), std::signbit(it->second.real)) << key;
        }
    }
}

Dictionary Awkward()
{
    Dictionary values;
    values[""] = Text("empty key");
    values["Screenmanager Resolution Width"] = Integer(480);
    values["min"] = Integer(std::numeric_limits<int32_t>::min());
    values["max"] = Integer(std::numeric_limits<int32_t>::max());
    values["tenth"] = Real(0.1f);
    values["tiny"] = Real(std::numeric_limits<float>::denorm_min());
    values["negative zero"] = Real(-0.0f);
    values["infinity"] = Real(-std::numeric_limits<float>::infinity());
    values["not a number"] = Real(std::numeric_limits<float>::quiet_NaN());
    values["line\nbreak key"] = Text("value with\nnewline and end 3 00000000\n");
    values[std::string("nul\0key", 7)] = Text(std::string("a\0b", 3));
    values["\xc3\xbe\xc3\xa6r"] = Text("\xe2\x82\xac 5");
    values["empty"] = Text("");
    return values;
}

// Runs body in a child process that ends with _exit; answers its exit status.
template <typename Body> int InChildProcess(Body body)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}

TEST(HostUserDefaults, EncodedSetsDecodeToTheSameValues)
{
    const Dictionary values = Awkward();
    Dictionary decoded;
    std::string reason;
    ASSERT_TRUE(HostUserDefaults::Decode(HostUserDefaults::Encode(values), decoded, reason)) << reason;
    ExpectSameValues(values, decoded);

    ASSERT_TRUE(HostUserDefaults::Decode(HostUserDefaults::Encode(Dictionary()), decoded, reason)) << reason;
    EXPECT_TRUE(decoded.empty());
}

TEST(HostUserDefaults, EveryCutOrAlteredFileIsRefused)
{
    Dictionary values;
    values["a"] = Integer(1);
    values["b"] = Text("two");
    values["c"] = Real(3.5f);
    const std::string bytes = HostUserDefaults::Encode(values);
    Dictionary decoded;
    std::string reason;
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(HostUserDefaults::Decode(bytes.substr(0, length), decoded, reason)) << "cut at " << length;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::string altered = bytes;
        altered[i] ^= 0x04;
        EXPECT_FALSE(HostUserDefaults::Decode(altered, decoded, reason)) << "byte " << i;
    }
    EXPECT_FALSE(HostUserDefaults::Decode(bytes + "x", decoded, reason));
}

TEST(HostUserDefaults, StringFormsFollowTheStoredType)
{
    EXPECT_EQ(HostUserDefaults::StringForm(Integer(-42)), "-42");
    EXPECT_EQ(HostUserDefaults::StringForm(Real(2.5f)), "2.5");
    EXPECT_EQ(HostUserDefaults::StringForm(Real(3.0f)), "3");
    EXPECT_EQ(HostUserDefaults::StringForm(Real(0.1f)), "0.1");
    EXPECT_EQ(HostUserDefaults::StringForm(Text("x y")), "x y");
}

TEST(HostUserDefaults, SynchronisedValuesSurviveARestartOfTheProcess)
{
    TemporaryFolder folder;
    const std::string path = folder / "Documents/UserDefaults";
    EXPECT_EQ(InChildProcess([&] {
                  HostUserDefaults defaults(path);
                  defaults.Load();
                  defaults.SetInteger("level", 7);
                  defaults.SetFloat("volume", 0.25f);
                  defaults.SetString("name", "Ada");
                  _exit(defaults.Synchronize() ? 0 : 1);
              }),
              0);

    HostUserDefaults reloaded(path);
    EXPECT_EQ(reloaded.Load().status, HostUserDefaults::kLoaded);
    std::string text;
    ASSERT_TRUE(reloaded.GetStringForm("level", text));
    EXPECT_EQ(text, "7");
    ASSERT_TRUE(reloaded.GetStringForm("volume", text));
    EXPECT_EQ(text, "0.25");
    ASSERT_TRUE(reloaded.GetStringForm("name", text));
    EXPECT_EQ(text, "Ada");

    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(HostUserDefaults, ACrashDuringAWriteKeepsTheEarlierValues)
{
    struct Case
    {
        HostUserDefaults::WriteStage crashAt;
        const char* expected;
    };
    // Until the rename the old file stands; the rename is the moment the new set counts.
    const Case cases[] = {
        {HostUserDefaults::kTemporaryWritten, "old"},
        {HostUserDefaults::kTemporaryFlushed, "old"},
        {HostUserDefaults::kRenamed, "new"},
    };
    for (const Case& c : cases)
    {
        TemporaryFolder folder;
        const std::string path = folder / "UserDefaults";
        {
            HostUserDefaults defaults(path);
            defaults.SetString("state", "old");
            defaults.SetInteger("kept", 1);
            ASSERT_TRUE(defaults.Synchronize());
        }
        static HostUserDefaults::WriteStage s_CrashAt;
        s_CrashAt = c.crashAt;
        int status = InChildProcess([&] {
            HostUserDefaults defaults(path);
            defaults.Load();
            defaults.SetString("state", "new");
            defaults.Remove("kept");
            HostUserDefaults::SetWriteStageHook([](HostUserDefaults::WriteStage stage) {
                if (stage == s_CrashAt)
                    _exit(3);
            });
            defaults.Synchronize();
        });
        EXPECT_EQ(status, 3);

        HostUserDefaults reloaded(path);
        EXPECT_EQ(reloaded.Load().status, HostUserDefaults::kLoaded) << c.expected;
        std::string text;
        ASSERT_TRUE(reloaded.GetStringForm("state", text));
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(reloaded.Count(), std::string(c.expected) == "old" ? 2u : 1u);

        // A temporary file left by the crash does not stop the next write.
        reloaded.SetString("state", "after");
        EXPECT_TRUE(reloaded.Synchronize());
        HostUserDefaults again(path);
        again.Load();
        ASSERT_TRUE(again.GetStringForm("state", text));
        EXPECT_EQ(text, "after");
    }
}

TEST(HostUserDefaults, ADamagedFileIsReportedAndSetAsideWhole)
{
    TemporaryFolder folder;
    const std::string path = folder / "UserDefaults";
    const std::string damaged = "TolvuUserDefaults 1\ni 5 score 12\n";  // cut before its closing line
    ASSERT_TRUE(WriteFileBytes(path, damaged));

    HostUserDefaults defaults(path);
    HostUserDefaults::LoadReport report = defaults.Load();
    EXPECT_EQ(report.status, HostUserDefaults::kDamaged);
    EXPECT_NE(report.reason.find("cut short"), std::string::npos) << report.reason;
    EXPECT_EQ(report.setAsidePath, path + ".damaged");
    std::string kept;
    ASSERT_TRUE(ReadFileBytes(path + ".damaged", kept));
    EXPECT_EQ(kept, damaged);
    EXPECT_FALSE(PathExists(path));
    EXPECT_EQ(defaults.Count(), 0u);

    HostUserDefaults::LoadReport taken;
    EXPECT_TRUE(defaults.TakeLoadReport(taken));
    EXPECT_EQ(taken.status, HostUserDefaults::kDamaged);
    EXPECT_FALSE(defaults.TakeLoadReport(taken));

    // The fresh set is written in its place; a second damaged file never replaces the first.
    defaults.SetInteger("score", 1);
    ASSERT_TRUE(defaults.Synchronize());
    ASSERT_TRUE(WriteFileBytes(path, "garbage"));
    report = defaults.Load();
    EXPECT_EQ(report.status, HostUserDefaults::kDamaged);
    EXPECT_EQ(report.setAsidePath, path + ".damaged-2");
    ASSERT_TRUE(ReadFileBytes(path + ".damaged", kept));
    EXPECT_EQ(kept, damaged);
}

TEST(HostUserDefaults, AnUnreadableFileIsSetAsideToo)
{
    TemporaryFolder folder;
    const std::string path = folder / "UserDefaults";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);  // reading a folder fails whoever runs the test

    HostUserDefaults defaults(path);
    HostUserDefaults::LoadReport report = defaults.Load();
    EXPECT_EQ(report.status, HostUserDefaults::kUnreadable);
    EXPECT_EQ(report.setAsidePath, path + ".damaged");
    defaults.SetInteger("x", 1);
    EXPECT_TRUE(defaults.Synchronize());
}

// What stands in the file's place may be no file at all: each is reported, set aside when
// it can be, and none is waited on (a FIFO without a writer would block an ordinary open).
TEST(HostUserDefaults, OnlyARegularFileIsReadAnythingElseIsReportedAndSetAside)
{
    struct Case
    {
        const char* what;
        std::function<bool(const std::string& path)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }, "is not a regular file but a FIFO"},
        {"dangling link", [](const std::string& p) { return symlink("nowhere", p.c_str()) == 0; },
         "is a link that leads nowhere"},
        {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, "is not a regular file but a folder"},
    };
    for (const Case& c : cases)
    {
        TemporaryFolder folder;
        const std::string path = folder / "UserDefaults";
        ASSERT_TRUE(c.make(path)) << c.what;
        HostUserDefaults defaults(path);
        HostUserDefaults::LoadReport report = defaults.Load();
        EXPECT_EQ(report.status, HostUserDefaults::kUnreadable) << c.what;
        EXPECT_EQ(report.reason, "'" + path + "' " + c.reason) << c.what;
        EXPECT_EQ(report.setAsidePath, path + ".damaged") << c.what;
        struct stat info;
        EXPECT_NE(lstat(path.c_str(), &info), 0) << c.what;
        defaults.SetInteger("x", 1);
        EXPECT_TRUE(defaults.Synchronize()) << c.what;
    }

    // The folder that should hold the file is a file: reported, and nothing is written over it.
    TemporaryFolder folder;
    ASSERT_TRUE(WriteFileBytes(folder / "Documents", "not a folder"));
    const std::string path = folder / "Documents/UserDefaults";
    HostUserDefaults defaults(path);
    HostUserDefaults::LoadReport report = defaults.Load();
    EXPECT_EQ(report.status, HostUserDefaults::kUnreadable);
    EXPECT_EQ(report.reason.rfind("cannot reach '" + path + "': Not a directory", 0), 0u) << report.reason;
    EXPECT_TRUE(report.setAsidePath.empty());
    std::string kept;
    ASSERT_TRUE(ReadFileBytes(folder / "Documents", kept));
    EXPECT_EQ(kept, "not a folder");
}

// A file of another kind is judged by its header alone: a 64 GiB sparse file (far more
// than the process could hold) is refused at once instead of being read whole.
TEST(HostUserDefaults, TheHeaderIsCheckedBeforeTheRestIsRead)
{
    TemporaryFolder folder;
    const std::string path = folder / "UserDefaults";
    ASSERT_TRUE(WriteFileBytes(path, "NotUserDefaults 1\n"));
    if (truncate(path.c_str(), off_t(64) << 30) != 0)
        GTEST_SKIP() << "the temporary folder does not hold sparse files this large";
    HostUserDefaults defaults(path);
    HostUserDefaults::LoadReport report = defaults.Load();
    EXPECT_EQ(report.status, HostUserDefaults::kDamaged);
    EXPECT_EQ(report.reason, "unknown header");
    EXPECT_EQ(report.setAsidePath, path + ".damaged");
}

TEST(HostUserDefaults, AFailedWriteIsReportedAndKeptForTheNextTry)
{
    TemporaryFolder folder;
    ASSERT_TRUE(WriteFileBytes(folder / "file", "x"));
    HostUserDefaults defaults(folder / "file/UserDefaults");  // its folder is a file
    defaults.SetInteger("x", 1);
    std::string error;
    EXPECT_FALSE(defaults.Synchronize(&error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
    EXPECT_TRUE(defaults.IsDirty());
    std::string text;
    EXPECT_TRUE(defaults.GetStringForm("x", text));
}

TEST(HostUserDefaults, OnlyChangedSetsAreWritten)
{
    TemporaryFolder folder;
    const std::string path = folder / "UserDefaults";
    HostUserDefaults defaults(path);
    EXPECT_EQ(defaults.Load().status, HostUserDefaults::kNoFile);
    EXPECT_TRUE(defaults.Synchronize());
    EXPECT_FALSE(PathExists(path));
    defaults.SetInteger("a", 1);
    EXPECT_TRUE(defaults.IsDirty());
    EXPECT_TRUE(defaults.Synchronize());
    EXPECT_FALSE(defaults.IsDirty());
    EXPECT_TRUE(PathExists(path));
    EXPECT_FALSE(defaults.Remove("missing"));
    EXPECT_FALSE(defaults.IsDirty());
}

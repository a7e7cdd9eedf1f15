/*
 * Tests the stored player preferences: conversion between types, defaults, deletion, and what
 * reaches the disk. Setters change values in memory and Sync writes them to a file under the
 * application folder. HostResetStandardUserDefaults drops the memory copy, so the next access
 * loads the file again; the tests use that as a restart. The fixture points TOLVU_HOME at a
 * temporary folder, which keeps tests apart from each other and from real preferences.
 */
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Host/HostFolders.h"
#include "Host/HostUserDefaults.h"
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Each test gets its own application folder and a freshly loaded set of preferences.
class PlayerPrefsTest : public ::testing::Test
{
protected:
    // The reset comes after the folder variable is set, so the first access in a test loads from
    // the new folder.
    PlayerPrefsTest() : m_Home("TOLVU_HOME", m_Folder.Path().c_str()) { HostResetStandardUserDefaults(); }
    ~PlayerPrefsTest() override { HostResetStandardUserDefaults(); }

    // The process ends and a new one starts: what was not synchronised is gone.
    void Restart() { HostResetStandardUserDefaults(); }
    std::string PrefsFile() const { return m_Folder / "Documents/UserDefaults"; }

    // Declared before m_Home, whose constructor needs the path. Members are destroyed in reverse,
    // so the variable is dealt with before the folder goes.
    TemporaryFolder m_Folder;
    ScopedEnvironment m_Home;
};
}

TEST_F(PlayerPrefsTest, ReadsConvertTheStoredStringForm)
{
    PlayerPrefs::SetFloat("float 2.5", 2.5f);
    PlayerPrefs::SetInt("int 3", 3);
    PlayerPrefs::SetFloat("float 0.1", 0.1f);
    PlayerPrefs::SetInt("int 480", 480);

    // Reading goes through the text "2.5", and the integer read stops at the point, giving 2.
    EXPECT_EQ(PlayerPrefs::GetInt("float 2.5", 7), 2);
    EXPECT_EQ(PlayerPrefs::GetFloat("int 3", 9.0f), 3.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("float 0.1"), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetString("float 0.1"), "0.1");
    EXPECT_EQ(PlayerPrefs::GetString("int 480"), "480");

    struct Case
    {
        const char* text;
        int asInt;
        float asFloat;
    };
    // An integer read takes leading blanks, a sign and digits and stops at the first other
    // character, so "1e3" is 1 as an integer but 1000 as a float. Values out of range are clamped:
    // 99999999999 gives INT_MAX, and 1e999 gives infinity as a float. Text without a number gives
    // 0.
    const Case cases[] = {
        {"not a number", 0, 0.0f},
        {"", 0, 0.0f},
        {"  12abc", 12, 12.0f},
        {"+7", 7, 7.0f},
        {"-.5", 0, -0.5f},
        {"1e3", 1, 1000.0f},
        {"1e999", 1, HUGE_VALF},
        {"-1e999", -1, -HUGE_VALF},
        {"1e-999", 1, 0.0f},
        {"99999999999", INT_MAX, 99999999999.0f},
        {"-2147483649", INT_MIN, -2147483649.0f},
        {"--3", 0, 0.0f},
        {"inf", 0, HUGE_VALF},
    };
    for (const Case& c : cases)
    {
        PlayerPrefs::SetString("text", c.text);
        // The default of 5 must not appear, even for text that is no number: it stands in for a
        // missing key, not for a failed conversion.
        EXPECT_EQ(PlayerPrefs::GetInt("text", 5), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ(PlayerPrefs::GetFloat("text", 5.0f), c.asFloat) << '"' << c.text << '"';
        EXPECT_TRUE(PlayerPrefs::HasKey("text"));
        EXPECT_EQ(PlayerPrefs::GetString("text", "default"), c.text);
    }
}

TEST_F(PlayerPrefsTest, MissingKeysGiveTheDefault)
{
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 5), 5);
    EXPECT_EQ(PlayerPrefs::GetFloat("missing", 1.5f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("missing", "fallback"), "fallback");

    PlayerPrefs::SetString("name", "Ada");
    PlayerPrefs::DeleteKey("name");
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
    EXPECT_EQ(PlayerPrefs::GetString("name", "given"), "given");
}

TEST_F(PlayerPrefsTest, DeleteAllRemovesEveryKey)
{
    for (int i = 0; i < 7; ++i)
        PlayerPrefs::SetInt("key " + std::to_string(i), i);
    PlayerPrefs::DeleteAll();
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(PlayerPrefs::HasKey("key " + std::to_string(i))) << i;
    // Deletion is checked in memory above; the sync and restart check that the keys are gone from
    // the file as well.
    PlayerPrefs::Sync();
    Restart();
    EXPECT_FALSE(PlayerPrefs::HasKey("key 0"));
}

TEST_F(PlayerPrefsTest, ValuesSurviveARestartOnlyAfterTheyAreSynchronised)
{
    // A real second process writes; this one reads what it left.
    pid_t pid = fork();
    if (pid == 0)
    {
        // The child drops whatever it inherited from the parent's memory and loads for itself.
        HostResetStandardUserDefaults();
        PlayerPrefs::SetInt("Screenmanager Resolution Width", 320);
        PlayerPrefs::SetFloat("volume", 0.75f);
        PlayerPrefs::SetString("player", "\xc3\x9e\xc3\xb3ra");
        PlayerPrefs::Sync();
        // Set after the Sync, so it lives in the child's memory alone.
        PlayerPrefs::SetString("unsynced", "lost");
        // _exit skips exit handlers, so the Sync above is what put the values on disk.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The parent still has its own copy in memory and must drop it to see the child's file.
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 320);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("player"), "\xc3\x9e\xc3\xb3ra");
    EXPECT_FALSE(PlayerPrefs::HasKey("unsynced"));

    // Unsynchronised values are there in the same run and gone after a restart.
    PlayerPrefs::SetInt("fresh", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
    Restart();
    EXPECT_FALSE(PlayerPrefs::HasKey("fresh"));
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 320);
}

TEST_F(PlayerPrefsTest, ADamagedFileIsReportedOnceAndSetAside)
{
    ASSERT_TRUE(HostCreateFolder(m_Folder / "Documents"));
    // The checksum in the last line does not fit the content, which is the cause the log has to
    // name.
    ASSERT_TRUE(WriteFileBytes(PrefsFile(), "TolvuUserDefaults 1\ni 5 level 12\nend 1 00000000\n"));
    Restart();

    LogCapture log;
    EXPECT_EQ(PlayerPrefs::GetInt("level", -1), -1);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    EXPECT_TRUE(log.Contains("could not be read (checksum mismatch)")) << log.Entries()[0].message;
    EXPECT_TRUE(log.Contains("moved to '" + PrefsFile() + ".damaged'"));
    EXPECT_TRUE(PathExists(PrefsFile() + ".damaged"));

    PlayerPrefs::SetInt("level", 2);
    PlayerPrefs::Sync();
    // The damaged file is out of the way, so saving writes a new one. The load after the restart
    // then adds no message.
    EXPECT_EQ(log.Count(), 1u);
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 2);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(PlayerPrefsTest, AFailedSyncIsLogged)
{
    ASSERT_TRUE(WriteFileBytes(m_Folder / "not a folder", ""));
    // A path that leads through a regular file cannot be opened whatever the user's rights, so
    // both loading and saving fail.
    ScopedEnvironment home("TOLVU_HOME", (m_Folder / "not a folder").c_str());
    Restart();
    LogCapture log;
    PlayerPrefs::SetInt("x", 1);
    PlayerPrefs::Sync();
    // The folder that should hold the file is a file: reported when the preferences are
    // first used, then the write fails.
    ASSERT_EQ(log.Count(), 2u);
    const std::string path = m_Folder / "not a folder/Documents/UserDefaults";
    // rfind with position 0 finds a match at the start or not at all, so this tests the beginning
    // of the message and leaves its end open.
    EXPECT_EQ(log.Entries()[0].message.rfind("Player preferences in '" + path + "' could not be read (cannot reach '" +
                                                 path + "': Not a directory",
                                             0),
              0u)
        << log.Entries()[0].message;
    EXPECT_EQ(log.Entries()[1].message.rfind("Player preferences could not be saved: ", 0), 0u) << log.Entries()[1].message;
    // A failed save does not take the value out of memory.
    EXPECT_EQ(PlayerPrefs::GetInt("x"), 1);
}

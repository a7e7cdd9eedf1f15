#include "Host/HostBundle.h"
#include "Host/HostConsole.h"
#include "Host/HostSystemSound.h"
#include "Host/HostURL.h"
#include "Common/HostTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

TEST(HostURL, ValidityFollowsTheCharactersAURLMayHold)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"http://example.com", true},
        {"https://example.com/a/b?c=d&e=%2F#top", true},
        {"mailto:someone@example.com", true},
        {"itms-apps://x.example/id1", true},
        {"file:///tmp/a%20b.mp4", true},
        {"", false},
        {"example.com", false},        // no scheme
        {"://example.com", false},
        {"1http://example.com", false},
        {"http://exa mple.com", false},
        {"http://example.com/\"q\"", false},
        {"http://example.com/<a>", false},
        {"http://example.com/%2", false},  // '%' without two hex digits
        {"http://example.com/%zz", false},
        {"http://ex\xC3\xA4mple.com", false},
        {"http://example.com/\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostIsValidURL(c.text), c.valid) << c.text;
    EXPECT_EQ(HostURLScheme("HTTPS://x"), "https");
    EXPECT_EQ(HostURLScheme("no scheme"), "");
}

TEST(HostURL, FileURLsRoundTripEveryByteOfAPath)
{
    const std::string paths[] = {"/a/b.mp4", "/with space/and%percent/#hash?q.mp4", "/\xC3\xA9t\xC3\xA9/x", "/"};
    for (const std::string& path : paths)
    {
        const std::string url = HostFileURLForPath(path);
        EXPECT_TRUE(HostIsValidURL(url)) << url;
        std::string back;
        ASSERT_TRUE(HostPathForFileURL(url, back)) << url;
        EXPECT_EQ(back, path);
    }
    EXPECT_EQ(HostFileURLForPath("/a b"), "file:///a%20b");
    std::string path;
    EXPECT_TRUE(HostPathForFileURL("file://localhost/x", path));
    EXPECT_EQ(path, "/x");
    EXPECT_TRUE(HostPathForFileURL("file:/y?query", path));
    EXPECT_EQ(path, "/y");
    EXPECT_FALSE(HostPathForFileURL("file://elsewhere/x", path));
    EXPECT_FALSE(HostPathForFileURL("http://example.com/x", path));
    EXPECT_FALSE(HostPathForFileURL("file:///a%00b", path));
    EXPECT_FALSE(HostPathForFileURL("file:relative", path));
}

TEST(HostURL, OpeningRecordsAndPrintsWithoutOpeningOrShowingPasswords)
{
    HostLineRecorder lines;
    HostClearOpenedURLs();
    EXPECT_TRUE(HostOpenURL("https://example.com/page?x=1"));
    EXPECT_TRUE(HostOpenURL("ftp://user:secret@files.example.com/a@b"));
    EXPECT_FALSE(HostOpenURL(""));
    EXPECT_FALSE(HostOpenURL("not a url"));
    EXPECT_EQ(HostOpenedURLs(),
              (std::vector<std::string>{"https://example.com/page?x=1", "ftp://user:secret@files.example.com/a@b"}));
    ASSERT_EQ(lines.Lines().size(), 2u);
    EXPECT_NE(lines.Lines()[0].find("https://example.com/page?x=1"), std::string::npos);
    EXPECT_NE(lines.Lines()[1].find("ftp://user:***@files.example.com/a@b"), std::string::npos);
    EXPECT_EQ(lines.Lines()[1].find("secret"), std::string::npos);
    EXPECT_EQ(HostURLWithoutPassword("http://user@host/"), "http://user@host/");
    EXPECT_EQ(HostURLWithoutPassword("http://host/a:b@c"), "http://host/a:b@c");
    HostClearOpenedURLs();
    EXPECT_TRUE(HostOpenedURLs().empty());
}

TEST(HostSystemSound, VibrationsAreCountedAndPrinted)
{
    HostLineRecorder lines;
    const uint64_t before = HostSystemSoundPlayCount(kHostSystemSoundVibrate);
    HostPlaySystemSound(kHostSystemSoundVibrate);
    HostPlaySystemSound(kHostSystemSoundVibrate);
    EXPECT_EQ(HostSystemSoundPlayCount(kHostSystemSoundVibrate), before + 2);
    EXPECT_EQ(HostSystemSoundPlayCount(1000), 0u);
    ASSERT_EQ(lines.Lines().size(), 2u);
    EXPECT_NE(lines.Lines()[1].find("vibrate #" + std::to_string(before + 2)), std::string::npos);
}

TEST(HostBundle, TheBundleIsTheProgramsFolderUntilSet)
{
    HostSetMainBundlePath("");
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(n, 0);
    const std::string program(self, size_t(n));
    EXPECT_EQ(HostMainBundlePath(), program.substr(0, program.rfind('/')));
    HostSetMainBundlePath("/srv/game/");
    EXPECT_EQ(HostMainBundlePath(), "/srv/game");
    HostSetMainBundlePath("");
}

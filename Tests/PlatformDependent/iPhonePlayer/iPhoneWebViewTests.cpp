/*
 * Checks that OpenURL hands a well-formed address to the host unchanged and prints it, and drops
 * malformed ones silently.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneWebView.h"
#include "Host/HostURL.h"
#include "Common/HostTestSupport.h"
#include "Common/LogCapture.h"

#include <gtest/gtest.h>

TEST(WebView, AnAddressIsHandedToTheSystemAndNothingElseHappens)
{
    LogCapture log(true);
    HostLineRecorder lines;
    // The host's list is global, so it is emptied before and after.
    HostClearOpenedURLs();
    OpenURL("https://example.com/help?page=2");
    EXPECT_EQ(HostOpenedURLs(), std::vector<std::string>{"https://example.com/help?page=2"});
    EXPECT_TRUE(lines.Contains("https://example.com/help?page=2"));

    // Addresses the system cannot open are ignored without a word.
    for (const char* bad : {"", "not a url", "http://exa mple.com/", "www.example.com"})
        OpenURL(bad);
    // Both counts still stand at 1 from the good address.
    EXPECT_EQ(HostOpenedURLs().size(), 1u);
    EXPECT_EQ(lines.Lines().size(), 1u);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(log.Console(), "");
    HostClearOpenedURLs();
}

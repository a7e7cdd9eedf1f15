/*
 * Checks the movie player, which plays no pictures here but reads a movie's length from its file
 * and lets that much virtual time pass. The duration test feeds hand-made and damaged files to the
 * header reader. The player tests create a player from a URL, attach an observer, and move the
 * clock with AdvanceVirtualHostTime, which also delivers the reports that are due. The last tests
 * cover the player inside a view controller's view and the rule that decides which view of a
 * window takes a touch.
 */
#include "Host/HostMoviePlayer.h"
#include "Host/HostRunLoop.h"
#include "Host/HostURL.h"
#include "Common/HostTestSupport.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Turns pairs of hex digits into bytes. Spaces may stand between pairs but not inside one, and a
// single digit left at the end is dropped. The result is a std::string because the movies contain
// zero bytes, which would end a C string.
std::string Hex(const char* text)
{
    std::string bytes;
    for (const char* p = text; p[0] && p[1];)
    {
        if (*p == ' ')
        {
            ++p;
            continue;
        }
        bytes += char(std::stoi(std::string(p, 2), nullptr, 16));
        p += 2;
    }
    return bytes;
}

// A movie as a camera writes it: 'ftyp', a 'free' box, 'moov' with a full version-0
// 'mvhd' (time scale 600, duration 1500: 2.5 s) and a track box after it.
const char* const kFullMovie =
    "00000014 66747970 69736F6D 00000200 69736F6D"
    "00000010 66726565 00000000 00000000"
    "00000084 6D6F6F76"
    "0000006C 6D766864 00000000 00000000 00000000 00000258 000005DC 00010000 0100"
    "00000000 00000000 0000"
    "00010000 00000000 00000000 00000000 00010000 00000000 00000000 00000000 40000000"
    "00000000 00000000 00000000 00000000 00000000 00000000 00000002"
    "00000010 7472616B 00000000 00000000";

// Version 1 inside a 'moov' with a 64-bit size: time scale 1000, duration 2^32 + 500.
const char* const kLargeMovie =
    "00000001 6D6F6F76 00000000 00000038"
    "00000028 6D766864 01000000 0000000000000000 0000000000000000 000003E8 00000001 000001F4";

// One file for the duration reader: either a part of the expected error message, or the expected
// length, which is compared when error is null.
struct Case
{
    const char* name;
    std::string bytes;
    const char* error;  // null: readable
    double seconds;
};

struct RecordingMovieObserver : HostMovieObserver
{
    std::vector<std::string> events;
    void MoviePreloadDidFinish(HostMoviePlayer& player, const std::string& error) override
    {
        // Only whether there was an error is kept here; the finish event carries the message
        // itself.
        events.push_back("preload" + (error.empty() ? std::string() : " error"));
    }
    void MoviePlaybackDidFinish(HostMoviePlayer& player, HostMovieFinishReason reason,
                                const std::string& error) override
    {
        // Indexed by the value of HostMovieFinishReason, so the order must follow that
        // enumeration, and a reason added to it needs a name here.
        const char* names[] = {"ended", "error", "stopped"};
        events.push_back(std::string("finish ") + names[int(reason)] + (error.empty() ? "" : " " + error));
    }
};

class HostMoviePlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartVirtualHostTime();
        // 1500 units at 600 a second make a movie of 2.5 s, the length the playback tests count
        // on. If the write fails, the assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(WriteFileBytes(folder / "clip.mp4", MovieFileBytes(600, 1500)));
        url = HostFileURLForPath(folder / "clip.mp4");
    }
    void TearDown() override { HostRunLoopReset(); }
    TemporaryFolder folder;
    std::string url;
    RecordingMovieObserver observer;
};
}

TEST(HostMovieDuration, ReadsTheMovieHeaderAndRefusesDamagedFiles)
{
    TemporaryFolder folder;
    std::string full = Hex(kFullMovie);
    std::string large = Hex(kLargeMovie);
    // 45 / 30 = 1.5 s. The damaged files below are copies of these bytes with one place changed,
    // so each error has a single cause.
    std::string v0 = MovieFileBytes(30, 45);
    // A time scale of 0 cannot be divided by, and a duration with all bits set is the format's
    // mark for an unknown length; both must be refused rather than give a number.
    std::string version2 = v0, zeroScale = MovieFileBytes(0, 45), unknown = MovieFileBytes(600, 0xFFFFFFFFu);
    // Offsets in this file: 'ftyp' takes bytes 0 to 19, the size of 'moov' is at 20 and that of
    // 'mvhd' at 28, both big-endian, so 23 and 31 are their lowest bytes. The version of 'mvhd' is
    // at 36.
    version2[36] = 2;
    std::string tooLong = v0, tooShort = v0, cutHeader = v0.substr(0, 46), sizeZero = v0;
    tooLong[23] = char(0x40);     // 'moov' says 64 bytes, the file ends sooner
    tooShort[23] = char(0x04);    // 'moov' says 4 bytes, less than its own header
    sizeZero[23] = 0;             // 'moov' runs to the end of the file: still readable
    // Also drops 'ftyp', which shows that the reader does not insist on it and steps over other
    // boxes until it finds 'moov'.
    std::string moovLate = Hex("00000008 6D646174") + v0.substr(20);  // an empty 'mdat' first
    std::string headerCut = v0;
    headerCut[31] = char(0x10);   // 'mvhd' holds 8 bytes of contents, fewer than version 0 needs

    // "large" needs both the 64-bit box size and the 64-bit duration: cut to 32 bits it would give
    // 0.5 s. In "text" the letters "just" are read as a box size of about 1.79 billion bytes,
    // hence "runs past the end".
    const Case cases[] = {
        {"full", full, nullptr, 2.5},
        {"large", large, nullptr, (4294967296.0 + 500.0) / 1000.0},
        {"minimal", v0, nullptr, 1.5},
        {"sizeZero", sizeZero, nullptr, 1.5},
        {"moovLate", moovLate, nullptr, 1.5},
        {"empty", "", "no 'moov' box", 0},
        {"text", "just some text, not a movie at all", "runs past the end", 0},
        {"tooLong", tooLong, "runs past the end", 0},
        {"tooShort", tooShort, "runs past the end", 0},
        {"cut", cutHeader, "runs past the end", 0},
        {"headerCut", headerCut, "cut short", 0},
        {"version2", version2, "unknown version", 0},
        {"zeroScale", zeroScale, "not known", 0},
        {"unknownLength", unknown, "not known", 0},
    };
    for (const Case& c : cases)
    {
        const std::string path = folder / c.name;
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        // No file has a negative length, so a reader that succeeds without setting the value is
        // caught.
        double seconds = -1.0;
        std::string error;
        const bool read = HostReadMovieDuration(path, seconds, error);
        EXPECT_EQ(read, c.error == nullptr) << c.name << ": " << error;
        if (c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        else
            EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.name;
    }
    double seconds;
    std::string error;
    EXPECT_FALSE(HostReadMovieDuration(folder / "missing.mp4", seconds, error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos);
    // A folder can exist and still not be a movie, so it gets a message of its own.
    EXPECT_FALSE(HostReadMovieDuration(folder.Path(), seconds, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos);
}

TEST_F(HostMoviePlayerTest, PlaysForTheMoviesLengthOnTheHostClock)
{
    HostLineRecorder lines;
    std::unique_ptr<HostMoviePlayer> player = HostMoviePlayer::Create(url);
    ASSERT_TRUE(player);
    EXPECT_EQ(HostMoviePlayer::Newest(), player.get());
    player->SetObserver(&observer);
    EXPECT_TRUE(observer.events.empty());  // reports come on the run loop
    RunHostLoop();
    EXPECT_EQ(observer.events, std::vector<std::string>{"preload"});
    EXPECT_DOUBLE_EQ(player->GetDuration(), 2.5);

    player->Play();
    EXPECT_TRUE(player->IsShownFullScreen());
    EXPECT_TRUE(HostMovieIsShownFullScreen());
    EXPECT_TRUE(lines.Contains("playing for 2.50 s"));
    AdvanceVirtualHostTime(1.0);
    player->Pause();  // a paused movie keeps its place
    AdvanceVirtualHostTime(10.0);
    EXPECT_EQ(observer.events.size(), 1u);
    player->Play();
    AdvanceVirtualHostTime(1.49);
    EXPECT_EQ(observer.events.size(), 1u);
    AdvanceVirtualHostTime(0.02);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"preload", "finish ended"}));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(HostMovieIsShownFullScreen());
}

// A stop counts only while playing, so the first and the third give no event. The 5 s afterwards
// go past the movie's end and show that the stop also cancelled the "ended" report.
TEST_F(HostMoviePlayerTest, StopEndsPlaybackOnceAndEarly)
{
    std::unique_ptr<HostMoviePlayer> player = HostMoviePlayer::Create(url);
    player->SetObserver(&observer);
    player->Stop();  // not playing yet: nothing
    player->Play();
    AdvanceVirtualHostTime(0.5);
    player->Stop();
    player->Stop();
    AdvanceVirtualHostTime(5.0);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"preload", "finish stopped"}));
}

// A well-formed URL gives a player even if its movie cannot be played; the failure arrives through
// the observer, once for the preload and once for Play. Create returns null only for text that is
// no URL.
TEST_F(HostMoviePlayerTest, WhatCannotBePlayedIsReportedNotPretended)
{
    struct Case
    {
        std::string url;
        const char* error;
    };
    const Case cases[] = {
        {HostFileURLForPath(folder / "missing.mp4"), "cannot be opened"},
        {"https://example.com/movie.mp4", "only from files, not from 'https'"},
    };
    for (const Case& c : cases)
    {
        // Declared before the player, so it is still there when the player is destroyed at the end
        // of the pass.
        RecordingMovieObserver seen;
        std::unique_ptr<HostMoviePlayer> player = HostMoviePlayer::Create(c.url);
        ASSERT_TRUE(player) << c.url;
        player->SetObserver(&seen);
        player->Play();
        RunHostLoop();
        // Fatal, because the lines after it index both events.
        ASSERT_EQ(seen.events.size(), 2u) << c.url;
        EXPECT_EQ(seen.events[0], "preload error");
        EXPECT_NE(seen.events[1].find(std::string("finish error ")), std::string::npos);
        EXPECT_NE(seen.events[1].find(c.error), std::string::npos) << seen.events[1];
        EXPECT_FALSE(player->IsShownFullScreen());
    }
    EXPECT_FALSE(HostMoviePlayer::Create("not a url"));
    EXPECT_FALSE(HostMoviePlayer::Create(""));
    EXPECT_FALSE(HostMovieViewController::Create("also not\na url"));
}

// The preload report and the end of playback are both outstanding when the player is destroyed.
// Its destructor must withdraw them, or the run loop would later call into freed memory; the
// pending count of 0 shows nothing was left behind.
TEST_F(HostMoviePlayerTest, AnEndedPlayerReportsNothingMore)
{
    std::unique_ptr<HostMoviePlayer> player = HostMoviePlayer::Create(url);
    player->SetObserver(&observer);
    player->Play();
    player.reset();
    AdvanceVirtualHostTime(5.0);
    EXPECT_TRUE(observer.events.empty());
    EXPECT_EQ(HostRunLoopPendingCount(), 0u);
    EXPECT_EQ(HostMoviePlayer::Newest(), nullptr);
}

// The controller starts its player in Create, with no call to Play. No "preload" is logged, even
// though the observer was attached before the loop ran.
TEST_F(HostMoviePlayerTest, TheViewControllersPlayerStartsAtOnceInsideItsView)
{
    std::unique_ptr<HostMovieViewController> controller = HostMovieViewController::Create(url);
    ASSERT_TRUE(controller);
    HostMoviePlayer* player = controller->GetMoviePlayer();
    ASSERT_TRUE(player);
    player->SetObserver(&observer);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_FALSE(player->IsShownFullScreen());  // it shows in its view, inside the window

    HostWindow window;
    HostView game(HostLayerKind::kGLSurface);
    window.AddSubview(&game);
    // A GL surface takes no touches, so they stay with the game until the movie's view is added on
    // top.
    EXPECT_FALSE(HostDispatchTouchesToViews(window, HostTouchPhase::kBegan));
    window.AddSubview(&controller->GetView());
    EXPECT_TRUE(HostDispatchTouchesToViews(window, HostTouchPhase::kBegan));

    AdvanceVirtualHostTime(2.5);
    EXPECT_EQ(observer.events, std::vector<std::string>{"finish ended"});
    window.RemoveSubview(&controller->GetView());
}

// Later subviews lie on top. The search goes down from the top past views that are not touch views
// and stops at the first that is: upper gets the touch, lower hears nothing until upper is
// removed.
TEST(HostTouchView, TheTopmostTouchViewTakesTheTouches)
{
    struct Recording : HostTouchView
    {
        std::vector<HostTouchPhase> phases;
        void HandleTouches(HostTouchPhase phase) override { phases.push_back(phase); }
    };
    HostWindow window;
    HostView game(HostLayerKind::kGLSurface), plain(HostLayerKind::kPlain);
    Recording lower, upper;
    window.AddSubview(&game);
    EXPECT_FALSE(HostDispatchTouchesToViews(window, HostTouchPhase::kBegan));
    window.AddSubview(&lower);
    window.AddSubview(&upper);
    window.AddSubview(&plain);  // a plain view on top takes nothing
    EXPECT_TRUE(HostDispatchTouchesToViews(window, HostTouchPhase::kEnded));
    EXPECT_EQ(upper.phases, std::vector<HostTouchPhase>{HostTouchPhase::kEnded});
    EXPECT_TRUE(lower.phases.empty());
    window.RemoveSubview(&upper);
    EXPECT_TRUE(HostDispatchTouchesToViews(window, HostTouchPhase::kMoved));
    EXPECT_EQ(lower.phases, std::vector<HostTouchPhase>{HostTouchPhase::kMoved});
    {
        // A view gone from memory is never taken for a touch view again.
        std::unique_ptr<Recording> transient(new Recording());
        window.AddSubview(transient.get());
        window.RemoveSubview(transient.get());
    }
    // The views left are the GL surface and the plain one, so nothing takes the touch.
    window.RemoveSubview(&lower);
    EXPECT_FALSE(HostDispatchTouchesToViews(window, HostTouchPhase::kEnded));
}

// The margin tool the chapter's solutions are varied with.
#include "GameRun.h"

#include <gtest/gtest.h>

namespace
{
// A menu tap before frame 50, then a drag by finger 2 (from (100, 200), 20 right and 10 down,
// ending where it last moved), a held button and a tap with a tap count, and a tilt.
const char* const kScript = "# a comment\n"
                            "10 touch 1 began 193 240\n"
                            "11 touch 1 ended 193 240\n"
                            "\n"
                            "60 touch 2 began 100 200\n"
                            "61 touch 2 moved 110 205\n"
                            "62 touch 2 moved 120 210\n"
                            "63 touch 2 ended 120 210\n"
                            "70 accelerate 0 -0.3 -0.9\n"
                            "80 touch 3 began 42 435\n"
                            "90 touch 3 ended 42 435\n"
                            "95 touch 1 began 42 435 2\n"
                            "96 touch 1 ended 42 435 2\n";
} // namespace

TEST(GameRunMargins, EachVariantMovesOnlyItsKindOfTouchAfterTheFrame)
{
    struct Case
    {
        Margin margin;
        const char* expected;
    };
    const Case cases[] = {
        // Each point 0.9 of its way from (100, 200): (109, 204.5), (118, 209).
        {Margin::kDragsShorter, "10 touch 1 began 193 240\n11 touch 1 ended 193 240\n60 touch 2 began 100 200\n"
                                "61 touch 2 moved 109 204.5\n62 touch 2 moved 118 209\n63 touch 2 ended 118 209\n"
                                "70 accelerate 0 -0.3 -0.9\n80 touch 3 began 42 435\n90 touch 3 ended 42 435\n"
                                "95 touch 1 began 42 435 2\n96 touch 1 ended 42 435 2\n"},
        // 1.1 of the way: (111, 205.5), (122, 211).
        {Margin::kDragsLonger, "10 touch 1 began 193 240\n11 touch 1 ended 193 240\n60 touch 2 began 100 200\n"
                               "61 touch 2 moved 111 205.5\n62 touch 2 moved 122 211\n63 touch 2 ended 122 211\n"
                               "70 accelerate 0 -0.3 -0.9\n80 touch 3 began 42 435\n90 touch 3 ended 42 435\n"
                               "95 touch 1 began 42 435 2\n96 touch 1 ended 42 435 2\n"},
        // The held button and the tap 3 frames earlier; the menu tap, the drag and the tilt stay.
        {Margin::kTapsEarlier, "10 touch 1 began 193 240\n11 touch 1 ended 193 240\n60 touch 2 began 100 200\n"
                               "61 touch 2 moved 110 205\n62 touch 2 moved 120 210\n63 touch 2 ended 120 210\n"
                               "70 accelerate 0 -0.3 -0.9\n77 touch 3 began 42 435\n87 touch 3 ended 42 435\n"
                               "92 touch 1 began 42 435 2\n93 touch 1 ended 42 435 2\n"},
        {Margin::kTapsLater, "10 touch 1 began 193 240\n11 touch 1 ended 193 240\n60 touch 2 began 100 200\n"
                             "61 touch 2 moved 110 205\n62 touch 2 moved 120 210\n63 touch 2 ended 120 210\n"
                             "70 accelerate 0 -0.3 -0.9\n83 touch 3 began 42 435\n93 touch 3 ended 42 435\n"
                             "98 touch 1 began 42 435 2\n99 touch 1 ended 42 435 2\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(MarginName(c.margin));
        EXPECT_EQ(MarginVariant(kScript, c.margin, 50), c.expected);
    }
    // From frame 0 the menu tap moves too.
    EXPECT_EQ(ParseScriptLines(MarginVariant(kScript, Margin::kTapsLater, 0))[0].frame, 13);
}

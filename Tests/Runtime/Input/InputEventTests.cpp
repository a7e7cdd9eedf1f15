/*
 * Checks that a default InputEvent is empty and of the ignored type, and that copying or assigning
 * one duplicates its command name, so that no two events share the string.
 */
#include "Runtime/Input/InputEvent.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(InputEvent, DefaultIsAnIgnoredEmptyEvent)
{
    InputEvent e;
    EXPECT_EQ(e.type, InputEvent::kIgnore);
    EXPECT_EQ(e.mousePosition[0], 0.0f);
    EXPECT_EQ(e.button, 0);
    EXPECT_EQ(e.pressure, 0.0f);
    EXPECT_EQ(e.clickCount, 0);
    EXPECT_EQ(e.keyCode, 0);
    EXPECT_EQ(e.GetCommandName(), nullptr);
}

TEST(InputEvent, CopiesOwnTheirCommandName)
{
    InputEvent a;
    a.type = InputEvent::kMouseDrag;
    a.mousePosition[1] = 7.0f;
    a.button = 1;
    a.clickCount = 2;
    a.SetCommandName("Copy");

    InputEvent b(a);
    ASSERT_NE(b.GetCommandName(), nullptr);
    // Different addresses with equal text show a deep copy. That is why b still reads "Copy" after
    // a drops its name further down.
    EXPECT_NE(b.GetCommandName(), a.GetCommandName());
    EXPECT_STREQ(b.GetCommandName(), "Copy");
    EXPECT_EQ(b.type, InputEvent::kMouseDrag);
    EXPECT_EQ(b.mousePosition[1], 7.0f);
    EXPECT_EQ(b.clickCount, 2);

    InputEvent c;
    c.SetCommandName("Paste");
    c = a;
    EXPECT_STREQ(c.GetCommandName(), "Copy");
    EXPECT_NE(c.GetCommandName(), a.GetCommandName());
    EXPECT_EQ(c.button, 1);

    // An assignment that released the old name before copying would lose it here.
    c = c; // self-assignment keeps the name
    EXPECT_STREQ(c.GetCommandName(), "Copy");

    a.SetCommandName(nullptr);
    EXPECT_EQ(a.GetCommandName(), nullptr);
    EXPECT_STREQ(b.GetCommandName(), "Copy");
    c = a;
    EXPECT_EQ(c.GetCommandName(), nullptr);
}

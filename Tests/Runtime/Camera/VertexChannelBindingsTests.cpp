/*
 * Checks a table that gives each vertex input (target) at most one mesh channel (source). Bind,
 * BindAll and Unbind change the table, and the tests read it back through the source of each
 * target, two bit masks and a validity flag. The target mask has a bit per vertex input and the
 * source mask a bit per mesh channel, so the same pair sets different bits in them.
 */
#include "Runtime/Camera/VertexChannelBindings.h"

#include <gtest/gtest.h>

TEST(VertexChannelBindings, StartsUnboundAndValid)
{
    VertexChannelBindings bindings;
    for (int target = 0; target < kTargetChannelCount; ++target)
        EXPECT_EQ(bindings.GetSource(target), -1);
    EXPECT_EQ(bindings.GetTargetMask(), 0u);
    EXPECT_EQ(bindings.GetSourceMask(), 0u);
    EXPECT_TRUE(bindings.IsValid());
}

TEST(VertexChannelBindings, NaturalPairsOfEveryMeshChannel)
{
    // Mesh channel (mask bit 1 << channel: position 1, normal 2, colour 4, uv 8, uv1 16,
    // tangent 32) to its natural vertex input.
    const int natural[6][2] = {{0, 1}, {1, 3}, {2, 2}, {3, 5}, {4, 6}, {5, 7}};
    VertexChannelBindings bindings;
    for (const auto& pair : natural)
    {
        // Trying every target proves the match exclusive: source 1 pairs with target 3 and with no
        // other.
        for (int target = 0; target < kTargetChannelCount; ++target)
            EXPECT_EQ(VertexChannelBindings::IsNaturalPair(pair[0], target), target == pair[1]) << pair[0] << " " << target;
        bindings.Bind(pair[0], pair[1]);
    }
    EXPECT_TRUE(bindings.IsValid());
    EXPECT_EQ(bindings.GetSourceMask(), 1u | 2u | 4u | 8u | 16u | 32u);
    EXPECT_EQ(bindings.GetTargetMask(), (1u << 1) | (1u << 3) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7));
    EXPECT_FALSE(VertexChannelBindings::IsNaturalPair(-1, 1));
    EXPECT_FALSE(VertexChannelBindings::IsNaturalPair(6, 8));
}

TEST(VertexChannelBindings, AnUnnaturalPairInvalidatesUntilRemovedAndRevalidated)
{
    VertexChannelBindings bindings;
    bindings.Bind(kSourcePosition, kTargetVertex);
    bindings.Bind(kSourceUV, 5);
    EXPECT_TRUE(bindings.IsValid());
    // Target 6 is natural for source 4, not for the uv channel (3), so this one pair spoils the
    // set although uv also sits on its own target 5.
    bindings.Bind(kSourceUV, 6);
    EXPECT_FALSE(bindings.IsValid());
    // A natural pair bound later does not make it valid again.
    bindings.Bind(kSourceNormal, kTargetNormal);
    EXPECT_FALSE(bindings.IsValid());
    // Unbind has to judge the remaining pairs anew, as all of them are natural once target 6 is
    // gone.
    bindings.Unbind(6);
    EXPECT_TRUE(bindings.IsValid());
    EXPECT_EQ(bindings.GetSource(6), -1);
    EXPECT_EQ(bindings.GetTargetMask(), (1u << 1) | (1u << 5) | (1u << 3));
    // The source keeps its bit after the unbind.
    EXPECT_EQ(bindings.GetSourceMask(), 1u | 8u | 2u);
}

TEST(VertexChannelBindings, BindAllAndUnknownSources)
{
    int sources[kTargetChannelCount];
    // Entries left at -1 stay unbound in BindAll and add no bit to the target mask.
    for (int& s : sources)
        s = -1;
    sources[1] = kSourcePosition;
    sources[13] = kSourceTangent;
    VertexChannelBindings bindings;
    bindings.BindAll(sources);
    EXPECT_EQ(bindings.GetSource(1), 0);
    EXPECT_EQ(bindings.GetSource(13), 5);
    EXPECT_EQ(bindings.GetTargetMask(), (1u << 1) | (1u << 13));
    // The tangent's natural input is 7, so having it on 13 makes the set invalid.
    EXPECT_FALSE(bindings.IsValid());

    // An unknown source (-1) binds the target without a source bit; a target out of range
    // changes nothing.
    VertexChannelBindings unknown;
    unknown.Bind(-1, 14);
    unknown.Bind(0, 29);
    unknown.Bind(0, -3);
    EXPECT_EQ(unknown.GetTargetMask(), 1u << 14);
    EXPECT_EQ(unknown.GetSourceMask(), 0u);
    EXPECT_FALSE(unknown.IsValid());
}

TEST(VertexChannelBindings, ChannelNamesInAnyLetterCase)
{
    const char* names[] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ParseVertexChannelName(names[i]), i);
    EXPECT_EQ(ParseVertexChannelName("vertex"), 0);
    EXPECT_EQ(ParseVertexChannelName("TexCoord1"), 4);
    EXPECT_EQ(ParseVertexChannelName("tangent"), 5);
    // The whole name must match, so a trailing space or an extra digit gives -1, as does null.
    for (const char* other : std::initializer_list<const char*>{"", "TEXCOORD0", "TEXCOORD2", "POSITION", "COLOR0", "VERTEX ", nullptr})
        EXPECT_EQ(ParseVertexChannelName(other), -1) << (other ? other : "null");
}

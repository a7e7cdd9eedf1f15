/*
 * Checks which source and target channels may be bound, how refused pairs are reported, and how a
 * block's bindings are laid over those a pass already has. Add takes a source by name and reports
 * into the errors it is given; accepted bindings gather in the command until MergeInto writes them
 * to the pass.
 */
#include "External/kesrel/Library/ChannelBindingCommand.h"
#include "External/kesrel/Library/ShaderErrors.h"
#include "ScanHelpers.h"

#include <gtest/gtest.h>

using namespace Kesrel;

TEST(ChannelBindingCommand, ValidPairs)
{
    // Each source's allowed targets: attributes (13 to 28) always; otherwise its own input.
    for (int source = -1; source <= 6; ++source)
    {
        for (int target = 0; target < kTargetChannelCount; ++target)
        {
            // Sources -1 and 6 match none of the cases below, so only attribute targets are
            // expected for them.
            bool expected = target >= 13;
            if (source == 0)
                expected |= target == 1;
            if (source == 1)
                expected |= target == 3;
            if (source == 2)
                expected |= target == 2;
            if (source >= 3 && source <= 5)
                expected |= target >= 4 && target <= 12;
            EXPECT_EQ(IsValidChannelBinding(source, target), expected) << source << " to " << target;
        }
    }
}

TEST(ChannelBindingCommand, InvalidPairIsRefusedWithItsNumbers)
{
    ShaderErrors errors;
    ChannelBindingCommand command;
    command.Add("normal", kTargetColor, &errors);
    command.Add("Tangent", kTargetVertex, &errors);
    command.Add("bogus", kTargetTexCoord0, &errors);
    // The expected text is not in call order: the unknown name, added last, becomes source -1 and
    // is listed first.
    EXPECT_EQ(ErrorsToText(errors), "0:E:Invalid channel binding (-1 to 5)\n0:E:Invalid channel binding (1 to 2)\n"
                                    "0:E:Invalid channel binding (5 to 1)");
    // Refused pairs must leave no binding behind.
    EXPECT_EQ(command.GetBindings().GetTargetMask(), 0u);
}

TEST(ChannelBindingCommand, MergeKeepsWhatTheBlockDidNotBind)
{
    VertexChannelBindings pass;
    pass.Bind(kSourcePosition, kTargetVertex);
    pass.Bind(kSourceUV, kTargetTexCoord0);
    ShaderErrors errors;
    ChannelBindingCommand command;
    command.Add("texcoord1", kTargetTexCoord0, &errors); // a later entry replaces an earlier one
    command.Add("texcoord", kTargetTexCoord0 + 1, &errors);
    command.Add("nothing", kTargetAttr0, &errors);       // valid, but binds no known source
    command.Add("color", kTargetColor, &errors);
    EXPECT_TRUE(errors.IsEmpty());
    // Only the pass bound the vertex target, so that binding survives, while texture coordinate 0
    // changes from kSourceUV to kSourceUV1.
    command.MergeInto(pass);
    EXPECT_EQ(pass.GetSource(kTargetVertex), kSourcePosition);
    EXPECT_EQ(pass.GetSource(kTargetTexCoord0), kSourceUV1);
    EXPECT_EQ(pass.GetSource(kTargetTexCoord0 + 1), kSourceUV);
    EXPECT_EQ(pass.GetSource(kTargetColor), kSourceColor);
    EXPECT_EQ(pass.GetSource(kTargetAttr0), -1);
    // Bits 1, 2, 5 and 6 are vertex, color and the two texture coordinates, 102 in all; the
    // attribute bound to no source adds no bit.
    EXPECT_EQ(pass.GetTargetMask(), (1u << 1) | (1u << 5) | (1u << 6) | (1u << 2));
    EXPECT_FALSE(pass.IsValid());
}

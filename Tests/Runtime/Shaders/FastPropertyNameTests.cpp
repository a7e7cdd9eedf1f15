/*
 * Exercises the interning of shader property names into integer IDs. Names outside the built-in
 * tables receive running indices, while built-in names map to fixed IDs whose top two bits select
 * a table. The running counter is shared by the whole process, so the tests compare IDs with one
 * another rather than expecting particular running values.
 */
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <string>

using namespace ShaderPropertyIDs;

namespace
{
TEST(FastPropertyName, SameNameSameIDAndCaseMatters)
{
    const int a = FastPropertyName::Intern("_NameTestColor");
    EXPECT_EQ(FastPropertyName::Intern("_NameTestColor"), a);
    EXPECT_NE(FastPropertyName::Intern("_nametestcolor"), a);
    EXPECT_STREQ(FastPropertyName::GetName(a), "_NameTestColor");
    // Running IDs leave the top two bits clear, which keeps them apart from every tagged built-in
    // ID.
    EXPECT_GE(a, 0);
    EXPECT_LE(a, 0x3FFFFFFF);
}

TEST(FastPropertyName, BuiltinNamesCarryTheirTagsAndTakeNoRunningIndex)
{
    const int first = FastPropertyName::Intern("_NameTestRunA");
    struct Case
    {
        const char* name;
        // A tag plus a zero-based position: 0x40000049 is 0x40000000 + 73, hence the 74th entry.
        unsigned id;
    } cases[] = {
        {"white", 0xC0000000u},
        {"glstate_light0_diffuse", 0x40000000u},
        {"_World2Shadow1", 0x80000003u},
        {"_HaloFalloff", 0xC000000Cu},
        {"_GUIClipTexture_TexelSize", 0x40000049u},  // the 74th vector
        {"_LightMatrix0", 0x8000000Bu},
        {"tolvu_FogColor", 0x4000003Au},              // vector 58
    };
    for (const Case& c : cases)
        EXPECT_EQ(unsigned(FastPropertyName::Intern(c.name)), c.id) << c.name;
    // The built-in names did not advance the counter.
    EXPECT_EQ(FastPropertyName::Intern("_NameTestRunB"), first + 1);
}

TEST(FastPropertyName, ShadowMatrixAliasesResolveToTheMatrixTheyStandFor)
{
    const char* aliases[] = {"tolvu_World2Shadow", "tolvu_World2Shadow1", "tolvu_World2Shadow2", "tolvu_World2Shadow3"};
    const char* names[] = {"_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3"};
    for (int i = 0; i < 4; ++i)
    {
        const int id = FastPropertyName::Intern(aliases[i]);
        // The tag 0x80000000 plus matrix index 2 + i; for i = 3 this gives 0x80000005. An alias
        // has no ID of its own, so looking its ID up returns the underscore name.
        EXPECT_EQ(unsigned(id), 0x80000002u + unsigned(i)) << aliases[i];
        EXPECT_EQ(FastPropertyName::Intern(names[i]), id);
        EXPECT_STREQ(FastPropertyName::GetName(id), names[i]);
        int index = -1;
        EXPECT_TRUE(FindBuiltinMatrixParam(aliases[i], &index));
        EXPECT_EQ(index, 2 + i);
    }
}

TEST(FastPropertyName, NamesOfUnknownIDs)
{
    EXPECT_STREQ(FastPropertyName::GetName(-1), "<noninit>");
    EXPECT_STREQ(FastPropertyName::GetName(0x3FFFFFF0), "<noninit>");
    FastPropertyName unset;
    EXPECT_STREQ(unset.GetName(), "<noninit>");
    EXPECT_FALSE(FindBuiltinVectorParam("_MainTex"));
    // Built-in lookup is case-sensitive: "white" is in the table, "White" is not.
    EXPECT_FALSE(FindBuiltinTextureParam("White"));
}

TEST(FastPropertyName, ParserUsesTheRealTables)
{
    // The shader language's parser takes names, tags and keywords from here.
    InstallShaderNameFunctions();
    EXPECT_EQ(FastPropertyName::Intern("_NameTestParser"), FastPropertyName("_NameTestParser").index);
}
}

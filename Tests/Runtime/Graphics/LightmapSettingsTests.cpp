// The level's lightmap list: its stored form, the texture ID table and appending at the limit.
#include "Common/LinkedClasses.h"
#include "Common/LogCapture.h"
#include "Common/StoredFormTestSupport.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets its own manager, created by class ID, and builds its lists with MakeTexture or
// Lightmaps. The fixture owns the manager and the textures through raw pointers, so an object made
// elsewhere would not be destroyed by TearDown.
class LightmapSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The class registry outlives a single test, so it is emptied before the classes are
        // registered again. CreateByClassID comes last because it needs the classes registered and
        // initialized.
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        m_Settings = static_cast<LightmapSettings*>(Object::CreateByClassID(ClassID(LightmapSettings)));
    }
    void TearDown() override
    {
        // The manager goes first because its entries may still refer to the textures destroyed
        // after it.
        DestroySingleObject(m_Settings);
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
    }

    Texture2D* MakeTexture()
    {
        // The texture is recorded as soon as it exists, so TearDown destroys it even if the test
        // stops at a failed ASSERT.
        m_Textures.push_back(static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D))));
        return m_Textures.back();
    }

    // n entries whose lightmaps are all the texture given (or none).
    static LightmapSettings::LightmapArray Lightmaps(size_t n, Texture2D* lightmap = nullptr)
    {
        // With no texture given the entries have a null lightmap, which shows up as texture ID 0
        // in the manager's table.
        LightmapSettings::LightmapArray lightmaps(n);
        for (LightmapData& data : lightmaps)
            data.m_Lightmap = lightmap;
        return lightmaps;
    }

    LightmapSettings* m_Settings = nullptr;
    std::vector<Texture2D*> m_Textures;
};

TEST_F(LightmapSettingsTest, StoresTheListTheModeAndTheDualFlagAligned)
{
    TypeTreeNode root;
    GenerateTypeTree(*m_Settings, &root);
    EXPECT_EQ(root.m_Type, "LightmapSettings");
    ASSERT_EQ(root.m_Children.size(), 3u);
    // The iterator walks the children in stored order, so a reordered field fails here even if its
    // name and type are unchanged.
    auto child = root.m_Children.begin();
    EXPECT_EQ(child->m_Name, "m_Lightmaps");
    EXPECT_EQ(child->m_MetaFlag, 0u);
    const TypeTreeNode* data = root.FindPath("m_Lightmaps.Array.data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, "LightmapData");
    // The null check must stop the test, because the next line dereferences the same child.
    ASSERT_NE(data->FindChild("m_Lightmap"), nullptr);
    EXPECT_EQ(data->FindChild("m_Lightmap")->m_Type, "PPtr<Texture2D>");
    EXPECT_EQ(data->FindChild("m_IndirectLightmap")->m_Type, "PPtr<Texture2D>");
    ++child;
    EXPECT_EQ(child->m_Name, "m_LightmapsMode");
    EXPECT_EQ(child->m_Type, "int");
    ++child;
    EXPECT_EQ(child->m_Name, "m_UseDualLightmapsInForward");
    EXPECT_EQ(child->m_Type, "bool");

    // A fresh manager: no lightmaps, mode 1, dual off, padded to four bytes.
    const StoredFormTest::Bytes expected = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    // Twelve bytes in all: four for the array count, four for the mode with its low byte first,
    // one for the flag and three of padding.
    EXPECT_EQ(StoredFormTest::Write(*m_Settings), expected);
}

TEST_F(LightmapSettingsTest, TheTableHoldsTheTextureIDsOfEachEntryAndZeroForMissingOnes)
{
    Texture2D* lightmap = MakeTexture();
    Texture2D* indirect = MakeTexture();
    LightmapSettings::LightmapArray lightmaps(2);
    lightmaps[0].m_Lightmap = lightmap;
    lightmaps[0].m_IndirectLightmap = indirect;
    // Entry 1 gets no m_Lightmap, so the first half of its pair has to be 0 while the second half
    // is a real ID.
    lightmaps[1].m_IndirectLightmap = indirect;
    m_Settings->SetLightmaps(lightmaps);
    // Were this ID 0, the checks below could not tell a present texture from a missing one.
    ASSERT_NE(lightmap->GetTextureID(), 0);
    EXPECT_EQ(m_Settings->GetLightmapPair(0), std::make_pair(lightmap->GetTextureID(), indirect->GetTextureID()));
    EXPECT_EQ(m_Settings->GetLightmapPair(1), std::make_pair(0, indirect->GetTextureID()));
    // Index 2 is one past the end and -1 lies before the start. Both must give the zero pair
    // instead of reading outside the table.
    EXPECT_EQ(m_Settings->GetLightmapPair(2), std::make_pair(0, 0));
    EXPECT_EQ(m_Settings->GetLightmapPair(-1), std::make_pair(0, 0));
}

TEST_F(LightmapSettingsTest, AppendingPastTheLimitKeeps254AndSaysHowManyWereAppended)
{
    struct Case
    {
        size_t current;
        size_t appended;
        size_t after;
        const char* message;  // null: nothing logged
    };
    // The limit cuts the appended part, not the old one: 250 + 10 = 260 is over 254, so 254 - 250
    // = 4 are taken. At 254 nothing fits, yet the message is still logged. 250 + 4 lands exactly
    // on the limit and logs nothing.
    const Case cases[] = {
        {250, 10, 254, "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 4 "
                       "lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps."},
        {254, 3, 254, "Can't append 3 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 0 "
                      "lightmaps."},
        {250, 4, 254, nullptr},
        {0, 2, 2, nullptr},
    };
    Texture2D* texture = MakeTexture();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.current);
        // The starting list is set before the capture begins, so the count below covers the append
        // alone. Its entries have no lightmap, which lets ID 0 mark an old entry and the texture's
        // ID an appended one.
        m_Settings->SetLightmaps(Lightmaps(c.current));
        LogCapture log;
        m_Settings->AppendLightmaps(Lightmaps(c.appended, texture));
        EXPECT_EQ(m_Settings->GetLightmaps().size(), c.after);
        // The ID table must grow together with the list, since GetLightmapPair reports texture IDs
        // by the same index.
        EXPECT_EQ(m_Settings->GetTextureIDs().size(), c.after);
        if (c.message != nullptr)
        {
            ASSERT_EQ(log.Count(), 1u);
            // rfind from position 0 that yields 0 is a prefix test, so the logged text may go on
            // after the expected part.
            EXPECT_EQ(log.Entries()[0].message.rfind(c.message, 0), 0u) << log.Entries()[0].message;
        }
        else
        {
            EXPECT_EQ(log.Count(), 0u);
        }
        // The old entries are kept; the appended ones follow them.
        if (c.current > 0)
            EXPECT_EQ(m_Settings->GetLightmapPair(int(c.current) - 1).first, 0);
        // The first appended entry sits at index current, for example 250. When nothing was
        // appended, as in the 254 + 3 case, that index does not exist and the check is skipped.
        if (c.after > c.current)
            EXPECT_EQ(m_Settings->GetLightmapPair(int(c.current)).first, texture->GetTextureID());
    }
}

TEST_F(LightmapSettingsTest, AnEmptyArrayEmptiesTheListAndTheTable)
{
    // All three entries share one texture, and the table still has three IDs: it holds one per
    // entry, not one per distinct texture.
    m_Settings->SetLightmaps(Lightmaps(3, MakeTexture()));
    ASSERT_EQ(m_Settings->GetTextureIDs().size(), 3u);
    m_Settings->SetLightmaps({});
    EXPECT_TRUE(m_Settings->GetLightmaps().empty());
    EXPECT_TRUE(m_Settings->GetTextureIDs().empty());
}
}

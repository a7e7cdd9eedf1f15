/*
 * Checks how built-in shader parameter names map to tagged slots, and the texels of the textures
 * the engine generates for itself. The suite creates the textures once and binds them into the
 * shared parameter block; the tests then read them through their getters or through the slots. The
 * expected formats and missing dimensions hold for default graphics caps, which the suite setup
 * puts in place first.
 */
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The built-in parameter names with their tagged slots, and the generated textures.
namespace
{
using namespace ShaderPropertyIDs;

TEST(BuiltinShaderParamNames, NamesResolveToTheirTaggedSlots)
{
    // An index counts within its tag's own table, so 0 occurs for a vector, a matrix and a texture
    // alike. Texture slot 12, _HaloFalloff, pairs with vector 59 + 12 = 71.
    const struct
    {
        const char* name;
        unsigned tag;
        int index;
    } cases[] = {
        {"glstate_light0_diffuse", kBuiltinVectorTag, 0},
        {"glstate_light3_position", kBuiltinVectorTag, 7},
        {"glstate_lightmodel_ambient", kBuiltinVectorTag, 16},
        {"_WorldSpaceCameraPos", kBuiltinVectorTag, 19},
        {"_Time", kBuiltinVectorTag, 42},
        {"tolvu_FogColor", kBuiltinVectorTag, 58},
        {"white_TexelSize", kBuiltinVectorTag, 59},
        {"_HaloFalloff_TexelSize", kBuiltinVectorTag, 71},
        // A texel-size vector without a texture slot of its own.
        {"_LightTextureB0_TexelSize", kBuiltinVectorTag, 72},
        {"_GUIClipTexture_TexelSize", kBuiltinVectorTag, 73},
        {"_WorldToCamera", kBuiltinMatrixTag, 0},
        {"_World2Shadow1", kBuiltinMatrixTag, 3},
        // The aliases share the slots of the shadow matrices.
        {"tolvu_World2Shadow", kBuiltinMatrixTag, 2},
        {"tolvu_World2Shadow1", kBuiltinMatrixTag, 3},
        {"tolvu_World2Shadow3", kBuiltinMatrixTag, 5},
        {"_LightMatrix0", kBuiltinMatrixTag, 11},
        {"white", kBuiltinTextureTag, 0},
        {"grey", kBuiltinTextureTag, 4},
        {"bump", kBuiltinTextureTag, 7},
        {"_HaloFalloff", kBuiltinTextureTag, 12},
    };
    for (const auto& c : cases)
    {
        const int id = FastPropertyName::Intern(c.name);
        EXPECT_EQ(BuiltinPropertyTag(id), c.tag) << c.name;
        EXPECT_EQ(BuiltinPropertyIndex(id), c.index) << c.name;
    }
    // An ordinary property name gets an ID without a built-in tag.
    EXPECT_FALSE(IsBuiltinPropertyID(FastPropertyName::Intern("_MainTex")));
    // Each texture slot n has its texel size at vector 59 + n.
    for (int slot = 0; slot < kBuiltinTextureCount; ++slot)
        EXPECT_EQ(std::string(kBuiltinVectorNames[59 + slot]), std::string(kBuiltinTextureNames[slot]) + "_TexelSize");
}

class BuiltinTextures : public ::testing::Test
{
protected:
    // Runs once for the whole suite, and the order matters. The classes have to be registered and
    // initialised before texture objects can be made, and the caps have to be reset before the
    // textures choose their formats.
    static void SetUpTestSuite()
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GetGraphicsCaps() = GraphicsCaps{};
        GetBuiltinShaderParams().Reset();
        // Makes nothing if the textures already exist, so it cannot be relied on to fill the
        // parameter block that was just reset.
        CreateBuiltinTextures();
        // Other suites of the program may have reset the built-in block since.
        BindBuiltinTextures();
    }
    // Rows follow one another without gaps: texel (3, 3) of a 4-wide texture with 4 bytes a texel
    // starts at byte (3 * 4 + 3) * 4 = 60.
    static const uint8_t* Texel(Texture2D* texture, int x, int y)
    {
        const int bytes = GetBytesPerPixel(texture->GetTextureFormat());
        return texture->GetRawImageData() + (size_t(y) * texture->GetDataWidth() + x) * bytes;
    }
    // Looks the texture up by the instance ID bound in the slot. A slot with nothing bound comes
    // out as null, which the check of slot 12 relies on.
    static Texture2D* InSlot(int slot)
    {
        const int instanceID = GetBuiltinShaderParams().textures[slot].GetBoundTextureInstanceID();
        return dynamic_pptr_cast<Texture2D>(FindLoadedObjectByInstanceID(instanceID));
    }
};

TEST_F(BuiltinTextures, HaloFalloffFallsFromTheCentre)
{
    Texture2D* halo = GetHaloFalloffTexture();
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->GetDataWidth(), 64);
    EXPECT_EQ(halo->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(halo->GetWrapMode(), 1);
    // d² = ((x - 32) / 32)² + ((y - 32) / 32)²; alpha floor((1 - d²) 255 + 0.5), 0 beyond 1.
    const int cases[][3] = {{32, 32, 255}, {0, 32, 0}, {48, 32, 191}, {32, 48, 191}, {0, 0, 0}, {40, 40, 223}};
    // (48, 32) has d² = 0.25, and 0.75 * 255 + 0.5 = 191.75 gives 191. (40, 40) has d² = 0.125 and
    // gives 223. The corner (0, 0) has d² = 2, beyond the circle, so it is 0.
    for (const auto& c : cases)
        EXPECT_EQ(*Texel(halo, c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST_F(BuiltinTextures, LightAttenuationRampFadesToZero)
{
    Texture2D* ramp = GetLightAttenuationTexture();
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->GetDataWidth(), 1024);
    EXPECT_EQ(ramp->GetDataHeight(), 1);
    // No 16-bit format on this device.
    EXPECT_EQ(ramp->GetTextureFormat(), kTexFormatAlpha8);
    // a = 1 / (1 + 25 x) for x = i / 1024, faded linearly from x = 0.64 to 0 at x = 1
    // (single-precision Python: 1 -> 249, 512 -> 19, 768 -> 9, 1023 -> 0).
    const int cases[][2] = {{0, 255}, {1, 249}, {512, 19}, {768, 9}, {1023, 0}};
    // At 512, x = 0.5 and 1 / 13.5 * 255 = 18.9, stored as 19. At 768, x = 0.75 is already in the
    // fade: 1 / 19.75 times 0.25 / 0.36 is 0.035, or 9.
    for (const auto& c : cases)
        EXPECT_EQ(*Texel(ramp, c[0], 0), c[1]) << c[0];
    // Past the end of the ramp the result has to stay at 0; the linear fade carried on to 1.5
    // would turn negative.
    EXPECT_EQ(BuiltinLightAttenuation(1.5f), 0.0f);
}

TEST_F(BuiltinTextures, SolidTexturesFillTheirSlots)
{
    const struct
    {
        int slot;
        uint8_t rgba[4];
    } cases[] = {{0, {255, 255, 255, 255}}, {1, {0, 0, 0, 0}},         {2, {255, 0, 0, 0}},
                 {3, {127, 127, 127, 127}}, {4, {127, 127, 127, 127}}, {7, {127, 127, 255, 127}},
                 {8, {0, 0, 0, 0}},         {9, {0, 0, 0, 0}},         {10, {0, 0, 0, 0}}};
    // Slots 5 and 6 are not in the table because they hold a ramp rather than one colour; they are
    // checked after the loop.
    for (const auto& c : cases)
    {
        Texture2D* texture = InSlot(c.slot);
        ASSERT_NE(texture, nullptr) << c.slot;
        EXPECT_EQ(texture->GetDataWidth(), 4);
        // The far corner is read, so a fill that stopped short would show.
        const uint8_t* corner = Texel(texture, 3, 3);
        EXPECT_EQ(std::vector<int>(corner, corner + 4), std::vector<int>(c.rgba, c.rgba + 4)) << c.slot;
        // The slot's texel-size vector: 1 / size and the size.
        const float* texelSize = GetBuiltinShaderParams().vectors[59 + c.slot];
        EXPECT_FLOAT_EQ(texelSize[2], float(texture->GetGLWidth())) << c.slot;
    }
    EXPECT_EQ(InSlot(0), GetBuiltinWhiteTexture());
    // Compared by texture ID, since GetBlackTextureName gives the ID and not the object.
    EXPECT_EQ(InSlot(1)->GetTextureID(), GetBlackTextureName());

    Texture2D* ramp = InSlot(5);
    ASSERT_NE(ramp, nullptr);
    // Both slots hold the same object, not two equal textures.
    EXPECT_EQ(InSlot(6), ramp);
    EXPECT_EQ(ramp->GetDataWidth(), 256);
    EXPECT_EQ(ramp->GetDataHeight(), 2);
    EXPECT_EQ(ramp->GetWrapMode(), 1);
    // A texel's value is its column, so column 200 holds 200. Reading row 1 shows that the second
    // row is filled too.
    EXPECT_EQ(*Texel(ramp, 200, 1), 200);
    // The halo slot is the render settings' to fill.
    EXPECT_EQ(InSlot(12), nullptr);
}

TEST_F(BuiltinTextures, DefaultsByDimensionAndASecondCallMakesNothing)
{
    const int default2D = GetDefaultTextureForDimension(2);
    EXPECT_NE(default2D, 0);
    // Dimensions 2 and 5 share one default texture, while 6 gets the black one. 0, 1 and 7 have no
    // default and give 0.
    EXPECT_EQ(GetDefaultTextureForDimension(5), default2D);
    EXPECT_EQ(GetDefaultTextureForDimension(0), 0);
    EXPECT_EQ(GetDefaultTextureForDimension(1), 0);
    // No 3D textures or cube maps on this device.
    EXPECT_EQ(GetDefaultTextureForDimension(3), 0);
    EXPECT_EQ(GetDefaultTextureForDimension(4), 0);
    EXPECT_EQ(GetDefaultTextureForDimension(6), GetBlackTextureName());
    EXPECT_EQ(GetDefaultTextureForDimension(7), 0);
    // The texture environments reach the defaults.
    EXPECT_EQ(GetBuiltinDefaultTexture(2), default2D);

    // The suite setup has already made the textures, so the call below is a repeat. Equal counts
    // alone would miss a texture being replaced by a new one, so the white texture's pointer is
    // compared as well.
    std::vector<Object*> before;
    Object::FindAllDerivedObjects(ClassID(Texture2D), &before);
    Texture2D* white = GetBuiltinWhiteTexture();
    CreateBuiltinTextures();
    std::vector<Object*> after;
    Object::FindAllDerivedObjects(ClassID(Texture2D), &after);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(GetBuiltinWhiteTexture(), white);
    EXPECT_NE(white->GetHideFlags() & kDontSave, 0);
}
}

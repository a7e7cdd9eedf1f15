#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/BaseClasses/GameObjectTestUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The ELF hash written out step by step, for strings of plain letters.
UInt32 ReferenceElf(const std::string& text)
{
    UInt32 h = 0;
    for (unsigned char c : text)
    {
        h = h * 16u + c;
        UInt32 top = h & 0xF0000000u;
        if (top != 0)
            h ^= top >> 24;
        h &= ~top;
    }
    return h;
}
}

TEST(CurveBindingHash, ElfHashOfPathAttributeAndClass)
{
    EXPECT_EQ(HashCurveString(""), 0u);
    EXPECT_EQ(HashCurveString("a"), 0x61u);
    EXPECT_EQ(HashCurveString("ab"), 0x672u);  // 0x61 · 16 + 0x62
    // A byte above 127 counts as negative: 0 · 16 − 23 = 0xFFFFFFE9, whose top four bits
    // are folded in (0xF0) and cleared.
    EXPECT_EQ(HashCurveString("\xe9"), 0x0FFFFF19u);
    const std::string longName = "Armature/Hips/Spine/Chest/Neck/Head";
    EXPECT_EQ(HashCurveString(longName), ReferenceElf(longName));

    EXPECT_EQ(HashCurveID("", "", 0), 2);  // 0 is kept for "not hashed yet"
    EXPECT_EQ(HashCurveID("", "", 1), 2);  // and 1 for the set
    EXPECT_EQ(HashCurveID("a", "", 0), 0x61);
    EXPECT_EQ(HashCurveID("a", "ab", 4), int(0x61u ^ 0x672u ^ 4u));
}

TEST(CurveBindingMaterial, AttributesByTheirSuffix)
{
    struct
    {
        const char* attribute;
        bool ok;
        int kind, component, material;
        const char* property;
    } cases[] = {
        {"[1]._Color.a", true, kBindMaterialColor, 3, 1, "_Color"},
        {"_Color.r", true, kBindMaterialColor, 0, 0, "_Color"},
        {"_Color.g", true, kBindMaterialColor, 1, 0, "_Color"},
        {"_Tint.z", true, kBindMaterialColor, 2, 0, "_Tint"},
        {"_MainTex.offset.y", true, kBindMaterialUVScaleOffset, 3, 0, "_MainTex"},
        {"_MainTex.offset.x", true, kBindMaterialUVScaleOffset, 2, 0, "_MainTex"},
        {"_MainTex.scale.x", true, kBindMaterialUVScaleOffset, 0, 0, "_MainTex"},
        {"_MainTex.scale.y", true, kBindMaterialUVScaleOffset, 1, 0, "_MainTex"},
        {"_MainTex.rotation", true, kBindMaterialUVRotation, 0, 0, "_MainTex"},
        {"[12]._Shininess", true, kBindMaterialFloat, 0, 12, "_Shininess"},
        {"_Shininess", true, kBindMaterialFloat, 0, 0, "_Shininess"},
        {"[1_Color", false, 0, 0, 0, ""},
        {"[x]._Color", false, 0, 0, 0, ""},
        {"_Color.q", false, 0, 0, 0, ""},
        {"_Color.", false, 0, 0, 0, ""},
    };
    for (const auto& c : cases)
    {
        MaterialAttribute parsed;
        ASSERT_EQ(ParseMaterialAttribute(c.attribute, parsed), c.ok) << c.attribute;
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.kind, c.kind) << c.attribute;
        EXPECT_EQ(parsed.component, c.component) << c.attribute;
        EXPECT_EQ(parsed.materialIndex, c.material) << c.attribute;
        EXPECT_EQ(parsed.property, c.property) << c.attribute;
    }
}

TEST(CurveBindingType, KindPropertyAndComponentShareOneWord)
{
    UInt32 type = MakeBoundCurveType(kBindMaterialColor, 0x12345, 3);
    EXPECT_EQ(type, 0x30123457u);
    EXPECT_EQ(BoundCurveKindOf(type), kBindMaterialColor);
    EXPECT_EQ(BoundCurvePropertyOf(type), 0x12345);
    EXPECT_EQ(BoundCurveComponentOf(type), 3);
}

class CurveBindingTest : public GameObjectTest
{
};

TEST_F(CurveBindingTest, TransformChannelsAndFieldsOfComponents)
{
    GameObject* object = MakeGameObject("lamp");
    Transform* transform = AddNew<Transform>(*object);
    Light* light = AddNew<Light>(*object);

    BoundTarget bound;
    ASSERT_TRUE(BindAttribute(4, *transform, "m_LocalPosition", bound));
    EXPECT_EQ(BoundCurveKindOf(bound.type), kBindTransformPosition);
    EXPECT_EQ(bound.target, &transform->GetLocalPosition());
    EXPECT_EQ(bound.targetObject, transform);
    ASSERT_TRUE(BindAttribute(4, *transform, "m_LocalRotation", bound));
    EXPECT_EQ(BoundCurveKindOf(bound.type), kBindTransformRotation);
    EXPECT_EQ(bound.target, &transform->GetLocalRotation());
    ASSERT_TRUE(BindAttribute(4, *transform, "m_LocalScale", bound));
    EXPECT_EQ(BoundCurveKindOf(bound.type), kBindTransformScale);

    // Another Transform attribute is a float field by the type tree.
    ASSERT_TRUE(BindAttribute(4, *transform, "m_LocalPosition.x", bound));
    EXPECT_EQ(BoundCurveKindOf(bound.type), kBindFloat);
    EXPECT_EQ(bound.target, &transform->GetLocalPosition().x);

    ASSERT_TRUE(BindAttribute(108, *light, "m_Intensity", bound));
    EXPECT_EQ(BoundCurveKindOf(bound.type), kBindFloat);
    WriteBoundFloat(bound, 0.25f);
    EXPECT_EQ(light->GetIntensity(), 0.25f);
    // An integer used as a bool.
    ASSERT_TRUE(BindAttribute(108, *light, "m_Enabled", bound));
    EXPECT_EQ(BoundCurveKindOf(bound.type), kBindFloatToBool);
    struct
    {
        float value;
        bool enabled;
    } bools[] = {{0.0f, false}, {0.001f, false}, {-0.001f, false}, {0.0011f, true}, {-0.0011f, true}, {1.0f, true}};
    for (const auto& b : bools)
    {
        WriteBoundFloat(bound, b.value);
        EXPECT_EQ(light->GetEnabled(), b.enabled) << b.value;
    }

    // Fields that are no float or bool, paths through them, and names of nothing.
    for (const char* attribute : {"m_Type", "m_Type.x", "m_Intensity.x", "m_Nothing", ""})
        EXPECT_FALSE(BindAttribute(108, *light, attribute, bound)) << attribute;
}

TEST_F(CurveBindingTest, AMaterialPastTheRenderersMaterialsIsNotWritten)
{
    GameObject* object = MakeGameObject("shape");
    Transform* transform = AddNew<Transform>(*object);
    MeshRenderer* renderer = AddNew<MeshRenderer>(*object);
    BoundTarget bound;
    ASSERT_TRUE(BindAttribute(21, *renderer, "[1]._Color.a", bound));
    EXPECT_EQ(BoundCurveKindOf(bound.type), kBindMaterialColor);
    EXPECT_EQ(BoundCurveComponentOf(bound.type), 3);
    EXPECT_EQ(bound.materialIndex, 1);
    WriteBoundFloat(bound, 0.5f);
    EXPECT_EQ(renderer->GetMaterialCount(), 0);
    // Only a renderer holds materials.
    EXPECT_FALSE(BindAttribute(21, *transform, "_Color.a", bound));
}

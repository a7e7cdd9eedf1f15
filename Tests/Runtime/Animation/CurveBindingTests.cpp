#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/BaseClasses/GameObjectTestUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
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

// A script field binds to its address only inside the instance's fields; the instance here is
// a plain block standing for a managed object (header, then a float and a bool field).
TEST(CurveBindingScriptField, AnAddressOutsideItsInstanceIsRefused)
{
    struct FakeInstance
    {
        MonoObject header;
        float speed;
        UInt8 flag;
    } instance = {};
    UInt8 outside[4] = {};
    Object* behaviour = reinterpret_cast<Object*>(&outside); // only its address is recorded
    TypeTreeNode floatNode;
    floatNode.m_Type = "float";
    TypeTreeNode boolNode;
    boolNode.m_Type = "UInt8";
    boolNode.m_MetaFlag = kTreatIntegerValueAsBoolean;
    const size_t size = sizeof(FakeInstance);
    struct
    {
        TypeTreeNode* node;
        void* address;
        size_t instanceSize;
        bool ok;
    } cases[] = {
        {&floatNode, &instance.speed, size, true},
        {&boolNode, &instance.flag, size, true},
        {&floatNode, &instance.header, size, false},             // the object header
        {&floatNode, outside, size, false},                      // another object
        {&floatNode, reinterpret_cast<char*>(&instance) + size - 2, size, false}, // ends past the instance
        {&boolNode, reinterpret_cast<char*>(&instance) + size, size, false},      // just past it
        {&floatNode, &instance.speed, sizeof(MonoObject) + 2, false},             // a smaller instance
        {&floatNode, nullptr, size, false},                                       // no address at all
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        cases[i].node->m_DirectPtr = cases[i].address;
        BoundTarget bound;
        ASSERT_EQ(BindScriptFieldNode(*behaviour, &instance, cases[i].instanceSize, *cases[i].node, bound), cases[i].ok);
        if (!cases[i].ok)
            continue;
        EXPECT_EQ(bound.target, cases[i].address);
        EXPECT_EQ(bound.targetObject, behaviour);
        EXPECT_EQ(bound.instance, &instance);
    }
    // Neither a field of another type nor a missing instance binds.
    TypeTreeNode intNode;
    intNode.m_Type = "int";
    intNode.m_DirectPtr = &instance.speed;
    BoundTarget bound;
    EXPECT_FALSE(BindScriptFieldNode(*behaviour, &instance, size, intNode, bound));
    floatNode.m_DirectPtr = &instance.speed;
    EXPECT_FALSE(BindScriptFieldNode(*behaviour, nullptr, size, floatNode, bound));
}

TEST_F(CurveBindingTest, SampleAnimationWritesEachCurveOfTwoKeysOnceAtTheWrappedTime)
{
    GameObject* root = MakeGameObject("root");
    Transform* rootTransform = AddNew<Transform>(*root);
    Light* light = AddNew<Light>(*root);
    GameObject* arm = MakeGameObject("arm");
    Transform* armTransform = AddNew<Transform>(*arm);
    armTransform->SetParent(rootTransform);
    rootTransform->SetLocalPosition(Vector3f(7, 8, 9));

    AnimationClip* clip = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
    clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Keys at 0 and 2 s: the range is (0, 2), so 2.5 s loops to 0.5 s, a quarter of the way.
    QuaternionCurve turn;
    turn.path = "arm";
    turn.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    turn.curve.AddKey(KeyframeTpl<Quaternionf>(2.0f, Quaternionf(0, 1, 0, 0)));
    clip->GetRotationCurves().push_back(turn);
    Vector3Curve grow;
    grow.path = "arm";
    KeyframeTpl<Vector3f> small(0.0f, Vector3f(1, 1, 1)), large(2.0f, Vector3f(3, 1, 1));
    small.outSlope = large.inSlope = Vector3f(1, 0, 0);
    grow.curve.AddKey(small);
    grow.curve.AddKey(large);
    clip->GetScaleCurves().push_back(grow);
    // One key: never written.
    Vector3Curve still;
    still.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    clip->GetPositionCurves().push_back(still);
    AnimationCurve intensity;
    Keyframe keys[] = {Keyframe(0.0f, 0.0f), Keyframe(2.0f, 2.0f)};
    keys[0].outSlope = keys[1].inSlope = 1.0f;
    intensity.Assign(keys, keys + 2);
    clip->SetCurve("", ClassID(Light), PPtr<MonoScript>(), "m_Intensity", &intensity);
    // A path naming nothing is skipped.
    clip->SetCurve("nobody", ClassID(Light), PPtr<MonoScript>(), "m_Intensity", &intensity);

    SampleAnimation(*root, *clip, 2.5f, int(WrapMode::Loop));
    // The rotation's components by the cubic with flat ends at s = 0.25 (3s² − 2s³ = 0.15625),
    // normalised: (0, 0.15625, 0, 0.84375) / its length.
    const float y = 0.15625f, w = 0.84375f, length = std::sqrt(y * y + w * w);
    const Quaternionf q = armTransform->GetLocalRotation();
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, y / length, 1e-5f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, w / length, 1e-5f);
    // Slopes of 1 on a rise of 2 over 2 s: the straight line, 1.5 at 0.5 s.
    EXPECT_NEAR(armTransform->GetLocalScale().x, 1.5f, 1e-5f);
    EXPECT_NEAR(light->GetIntensity(), 0.5f, 1e-6f);
    EXPECT_EQ(rootTransform->GetLocalPosition(), Vector3f(7, 8, 9));
    // A clamping wrap mode holds the end.
    SampleAnimation(*root, *clip, 2.5f, int(WrapMode::Once));
    EXPECT_NEAR(light->GetIntensity(), 2.0f, 1e-6f);
    DestroySingleObject(clip);
}

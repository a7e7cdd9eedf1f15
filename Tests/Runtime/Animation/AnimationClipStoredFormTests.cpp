#include "ClipTestSupport.h"
#include "CurveTestSupport.h"
#include "Common/StoredFormTestSupport.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace
{
// Name "c"; plain; one rotation curve of path "a" (a key at 0, the identity, slopes 0), one
// position curve of the object itself (a key at 1, (1, 2, 3)), no scale curve, one float curve
// (a key at 0.5 of −1, attribute "v", path "b", class 108, no script); sample rate 30, wrap
// mode 2 (Loop); one event at 0.25 calling "f" with float 1.5 and int 7.
const char* const kPlainClip =
    "01000000 63000000"              // m_Name "c", aligned
    "00000000"                       // m_Compressed false, aligned
    "01000000"                       // m_RotationCurves: 1
    "  01000000 00000000"            //   curve: 1 key, time 0
    "  00000000 00000000 00000000 0000803f"   // value
    "  00000000 00000000 00000000 00000000"   // inSlope
    "  00000000 00000000 00000000 00000000"   // outSlope
    "  02000000 02000000"            //   pre, post
    "  01000000 61000000"            //   path "a"
    "00000000"                       // m_CompressedRotationCurves: 0
    "01000000"                       // m_PositionCurves: 1
    "  01000000 0000803f"            //   1 key, time 1
    "  0000803f 00000040 00004040"   //   value (1, 2, 3)
    "  00000000 00000000 00000000 00000000 00000000 00000000"
    "  02000000 02000000"
    "  00000000"                     //   path ""
    "00000000"                       // m_ScaleCurves: 0
    "01000000"                       // m_FloatCurves: 1
    "  01000000 0000003f 000080bf 00000000 00000000"   // 1 key (0.5, −1, 0, 0)
    "  02000000 02000000"
    "  01000000 76000000"            //   attribute "v"
    "  01000000 62000000"            //   path "b"
    "  6c000000"                     //   classID 108
    "  00000000 00000000"            //   script: none
    "0000f041"                       // m_SampleRate 30
    "02000000"                       // m_WrapMode 2
    "01000000"                       // m_Events: 1
    "  0000803e"                     //   time 0.25
    "  01000000 66000000"            //   functionName "f"
    "  00000000"                     //   data ""
    "  00000000 00000000"            //   objectReferenceParameter: none
    "  0000c03f"                     //   floatParameter 1.5
    "  07000000"                     //   intParameter 7
    "  00000000";                    //   messageOptions 0

// Name "c"; compressed; one rotation curve of path "a": keys at 0 and 0.5, both the identity
// with slopes 0; pre and post 2; sample rate 60, wrap mode 0, nothing else.
const char* const kCompressedClip =
    "01000000 63000000"              // m_Name "c"
    "01000000"                       // m_Compressed true, aligned
    "00000000"                       // m_RotationCurves: 0
    "01000000"                       // m_CompressedRotationCurves: 1
    "  01000000 61000000"            //   m_Path "a"
    "  02000000"                     //   m_Times: 2 items
    "  02000000 800c0000"            //     m_Data: deltas 0, 50 in 6 bits: 000000 010011 → 0x80 0x0c
    "  06000000"                     //     m_BitSize 6, aligned
    "  02000000"                     //   m_Values: 2 items
    "  08000000 fbf7df7f fbf7df7f"   //     m_Data: the identity twice (header 3, 255, 511, 511)
    "  08000000"                     //   m_Slopes: 4n = 8 items (in and out slopes equal)
    "  00000000 00000000"            //     m_Range 0, m_Start 0
    "  06000000 000000000000 0000"   //     m_Data: 6 zero bytes, aligned
    "  06000000"                     //     m_BitSize 6, aligned
    "  02000000 02000000"            //   m_PreInfinity, m_PostInfinity
    "00000000 00000000 00000000"     // position, scale, float curves
    "00007042"                       // m_SampleRate 60
    "00000000"                       // m_WrapMode 0
    "00000000";                      // m_Events: 0

KeyframeTpl<Quaternionf> IdentityKey(float time)
{
    return KeyframeTpl<Quaternionf>(time, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
}

void FillPlain(AnimationClip& clip)
{
    clip.SetName("c");
    QuaternionCurve rotation;
    rotation.path = "a";
    KeyframeTpl<Quaternionf> key = IdentityKey(0.0f);
    rotation.curve.AddKey(key);
    clip.GetRotationCurves().push_back(rotation);
    Vector3Curve position;
    position.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1.0f, 2.0f, 3.0f)));
    clip.GetPositionCurves().push_back(position);
    AnimationCurve value = MakeCurve({MakeKey(0.5f, -1.0f)});
    clip.SetCurve("b", 108, PPtr<MonoScript>(), "v", &value);
    clip.SetSampleRate(30.0f);
    clip.SetWrapMode(2);
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "f";
    event.floatParameter = 1.5f;
    event.intParameter = 7;
    clip.AddEvent(event);
}

std::string Children(const TypeTreeNode& node)
{
    std::string s;
    for (const TypeTreeNode& child : node.m_Children)
        s += child.m_Name + ":" + child.m_Type + " ";
    return s;
}

const TypeTreeNode* Child(const TypeTreeNode& node, const std::string& name)
{
    for (const TypeTreeNode& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

struct Recorder : GenerateIDFunctor
{
    std::vector<int> ids;
    SInt32 GenerateInstanceID(SInt32 id, TransferMetaFlags) override
    {
        ids.push_back(id);
        return id;
    }
};

// The compressed fixture with one field changed by the editor.
Bytes CompressedWith(const std::string& from, const std::string& to)
{
    std::string text = kCompressedClip;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    return HexBytes(text);
}
}

TEST_F(ClipTest, TypeTreeOfTheStoredForm)
{
    AnimationClip& clip = NewClip();
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, 0);
    clip.TransferTypeTree(transfer);
    EXPECT_EQ(root.m_Type, "AnimationClip");
    EXPECT_EQ(root.m_Version, 3);
    EXPECT_EQ(Children(root), "m_Name:string m_Compressed:bool m_RotationCurves:vector m_CompressedRotationCurves:vector "
                              "m_PositionCurves:vector m_ScaleCurves:vector m_FloatCurves:vector m_SampleRate:float "
                              "m_WrapMode:int m_Events:vector ");
    EXPECT_EQ(Child(root, "m_Compressed")->m_MetaFlag & ~kAlignBytesFlag, 16u);
    EXPECT_EQ(Child(root, "m_RotationCurves")->m_MetaFlag & 1u, 1u);
    EXPECT_EQ(Child(root, "m_SampleRate")->m_MetaFlag, 0u);
    // Record layouts: the curve first, then the names.
    const TypeTreeNode& floatCurve = *root.FindPath("m_FloatCurves.Array.data");
    EXPECT_EQ(floatCurve.m_Type, "FloatCurve");
    EXPECT_EQ(Children(floatCurve), "curve:AnimationCurve attribute:string path:string classID:int script:PPtr<MonoScript> ");
    const TypeTreeNode& event = *root.FindPath("m_Events.Array.data");
    EXPECT_EQ(Children(event), "time:float functionName:string data:string objectReferenceParameter:PPtr<Object> "
                               "floatParameter:float intParameter:int messageOptions:int ");
    const TypeTreeNode& compressed = *root.FindPath("m_CompressedRotationCurves.Array.data");
    EXPECT_EQ(Children(compressed), "m_Path:string m_Times:PackedBitVector m_Values:PackedBitVector "
                                    "m_Slopes:PackedBitVector m_PreInfinity:int m_PostInfinity:int ");
}

TEST_F(ClipTest, PlainStoredFormIsByteExactBothWays)
{
    AnimationClip& clip = NewClip();
    FillPlain(clip);
    EXPECT_EQ(StoredFormTest::Write(clip), HexBytes(kPlainClip));

    AnimationClip& back = NewClip();
    Bytes bytes = HexBytes(kPlainClip);
    EXPECT_EQ(StoredFormTest::Read(back, bytes), bytes.size());
    EXPECT_STREQ(back.GetName(), "c");
    ASSERT_EQ(back.GetRotationCurves().size(), 1u);
    EXPECT_EQ(back.GetRotationCurves()[0].path, "a");
    EXPECT_EQ(back.GetRotationCurves()[0].curve.GetKey(0).value, Quaternionf(0, 0, 0, 1));
    ASSERT_EQ(back.GetFloatCurves().size(), 1u);
    EXPECT_EQ(back.GetFloatCurves()[0].classID, 108);
    EXPECT_EQ(back.GetFloatCurves()[0].attribute, "v");
    EXPECT_EQ(back.GetSampleRate(), 30.0f);
    EXPECT_EQ(back.GetWrapMode(), 2);
    ASSERT_EQ(back.GetEvents().size(), 1u);
    EXPECT_EQ(back.GetEvents()[0].intParameter, 7);
    // The caches are invalid after a read.
    EXPECT_EQ(back.GetFloatCurves()[0].curve.GetPlaybackCache().start, kInfinity);
    EXPECT_EQ(StoredFormTest::Write(back), bytes);
}

TEST_F(ClipTest, CompressedStoredFormIsByteExactBothWays)
{
    AnimationClip& clip = NewClip();
    clip.SetName("c");
    clip.SetCompressed(true);
    QuaternionCurve rotation;
    rotation.path = "a";
    rotation.curve.AddKey(IdentityKey(0.0f));
    rotation.curve.AddKey(IdentityKey(0.5f));
    clip.GetRotationCurves().push_back(rotation);
    EXPECT_EQ(StoredFormTest::Write(clip), HexBytes(kCompressedClip));
    // In memory the rotations stay plain.
    EXPECT_EQ(clip.GetRotationCurves().size(), 1u);

    AnimationClip& back = NewClip();
    Bytes bytes = HexBytes(kCompressedClip);
    EXPECT_EQ(StoredFormTest::Read(back, bytes), bytes.size());
    ASSERT_EQ(back.GetRotationCurves().size(), 1u);
    const AnimationCurveQuat& curve = back.GetRotationCurves()[0].curve;
    EXPECT_EQ(back.GetRotationCurves()[0].path, "a");
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(curve.GetKey(1).time, 0.5f);
    EXPECT_NEAR(curve.GetKey(1).value.x, 255.0 / 255.5 - 1.0, 1e-7);
    EXPECT_NEAR(curve.GetKey(1).value.w, 0.999997, 1e-6);
    EXPECT_EQ(curve.GetPostInfinityInternal(), 2);
    // Written again it packs to the same bytes.
    EXPECT_EQ(StoredFormTest::Write(back), bytes);
}

TEST_F(ClipTest, CompressedClipsReadOneAfterAnotherEachGetTheirOwnCurves)
{
    // The records of one read serve the next: a longer clip, a shorter one and the longer one
    // again each read back the same curves whatever was read before (the short clip's are
    // written back byte for byte; the long clip's first reading is the reference).
    AnimationClip& longer = NewClip();
    longer.SetName("l");
    longer.SetCompressed(true);
    for (int c = 0; c < 3; ++c)
    {
        QuaternionCurve rotation;
        rotation.path = std::string(size_t(c + 1), char('x' + c));
        for (int k = 0; k <= 4 + 3 * c; ++k)
            rotation.curve.AddKey(KeyframeTpl<Quaternionf>(
                0.1f * float(k), Quaternionf(0.0f, std::sin(0.1f * float(k + c)), 0.0f, std::cos(0.1f * float(k + c)))));
        longer.GetRotationCurves().push_back(rotation);
    }
    const Bytes longBytes = StoredFormTest::Write(longer);
    const Bytes shortBytes = HexBytes(kCompressedClip);
    Bytes longRead;
    for (const Bytes* bytes : {&longBytes, &shortBytes, &longBytes, &shortBytes, &longBytes})
    {
        AnimationClip& back = NewClip();
        EXPECT_EQ(StoredFormTest::Read(back, *bytes), bytes->size());
        const bool isLong = bytes == &longBytes;
        ASSERT_EQ(back.GetRotationCurves().size(), isLong ? 3u : 1u);
        if (isLong)
            EXPECT_EQ(back.GetRotationCurves()[2].path, "zzz");
        const Bytes written = StoredFormTest::Write(back);
        if (!isLong)
            EXPECT_EQ(written, shortBytes);
        else if (longRead.empty())
            longRead = written;
        else
            EXPECT_EQ(written, longRead);
    }
}

TEST_F(ClipTest, NegativeTimesAreReportedOncePerCompressedWrite)
{
    AnimationClip& clip = NewClip();
    clip.SetName("early");
    clip.SetCompressed(true);
    for (int i = 0; i < 3; ++i)
    {
        QuaternionCurve rotation;
        rotation.curve.AddKey(IdentityKey(-0.5f));
        rotation.curve.AddKey(IdentityKey(1.0f));
        clip.GetRotationCurves().push_back(rotation);
    }
    const std::string message = "Animation Clip early contains negative time keys. This may cause your animation to "
                                "look wrong, as negative time keys are not supported in compressed animation clips!";
    for (int write = 1; write <= 2; ++write)
    {
        LogRecords log;
        StoredFormTest::Write(clip);
        ASSERT_EQ(log.All().size(), 1u);
        EXPECT_EQ(log.All()[0].message, message);
        EXPECT_EQ(log.All()[0].mode, kLog);
        EXPECT_EQ(log.All()[0].instanceID, clip.GetInstanceID());
    }
    // A plain write says nothing.
    clip.SetCompressed(false);
    LogRecords log;
    StoredFormTest::Write(clip);
    EXPECT_TRUE(log.All().empty());
}

TEST_F(ClipTest, TheReferencePassVisitsScriptsAndEventObjectsOnly)
{
    AnimationClip& clip = NewClip();
    FillPlain(clip);
    clip.GetFloatCurves()[0].script = PPtr<MonoScript>::FromInstanceID(12);
    clip.GetEvents()[0].objectReferenceParameter = PPtr<Object>::FromInstanceID(14);
    Recorder recorder;
    PPtrRemapTransfer transfer(recorder, false);
    clip.TransferPPtrRemap(transfer);
    EXPECT_EQ(recorder.ids, (std::vector<int>{12, 14}));
}

TEST_F(ClipTest, DamagedCompressedCurvesAreDroppedAndTheRestLoads)
{
    // Each damage of the one compressed record; the clip's other fields still load.
    struct Case
    {
        const char* what;
        const char* from;
        const char* to;
        const char* problem;
    } cases[] = {
        {"counts differ", "  02000000  08000000 fbf7df7f fbf7df7f", "  01000000  08000000 fbf7df7f fbf7df7f",
         "holds 2 times but 1 values"},
        {"bit size past 32", "  06000000  02000000", "  21000000  02000000", "33 bits each"},
        {"data too short", "  02000000 800c0000  06000000", "  01000000 80000000  06000000", "bytes of times"},
        {"square sum above 1", "fbf7df7f fbf7df7f", "fbf7df7f fbffffff", "square-sum above 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = CompressedWith(c.from, c.to);
        AnimationClip& clip = NewClip();
        LogRecords log;
        EXPECT_EQ(StoredFormTest::Read(clip, bytes), bytes.size());
        EXPECT_TRUE(clip.GetRotationCurves().empty());
        EXPECT_EQ(clip.GetSampleRate(), 60.0f);
        ASSERT_EQ(log.All().size(), 1u);
        const std::string& message = log.All()[0].message;
        EXPECT_NE(message.find("Animation clip 'c'"), std::string::npos) << message;
        EXPECT_NE(message.find("path 'a'"), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        EXPECT_EQ(log.All()[0].mode, kError);
    }
}

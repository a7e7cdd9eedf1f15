// Animation clips described in a level source, their curves as arrays of records, plain and
// compressed; a compressed clip is compressed by the clip's own write.
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "Runtime/Animation/AnimationClip.h"

#include <cmath>

using nlohmann::json;

namespace
{
// A template rather than JSON: the bare word COMPRESSED must be replaced before the text will
// parse. The second rotation key is a quarter turn about y, since 0.70710677 is the sine and
// cosine of 45 degrees. Float keys are written as short arrays with the time first and the value
// second, so [1, 0.5, 0, 0] is read back below as the value 0.5.
const char* const kClipLevel = R"({
    "objects": [],
    "assets": [
        {"id": "Bob", "class": "AnimationClip", "fields": {
            "m_Name": "Bob", "m_Compressed": COMPRESSED, "m_WrapMode": 2, "m_SampleRate": 30,
            "m_RotationCurves": [{"path": "Arm", "curve": {"m_Curve": [
                {"time": 0, "value": [0, 0, 0, 1], "inSlope": [0, 0, 0, 0], "outSlope": [0, 0, 0, 0]},
                {"time": 0.5, "value": [0, 0.70710677, 0, 0.70710677], "inSlope": [0, 0, 0, 0], "outSlope": [0, 0, 0, 0]}],
                "m_PreInfinity": 2, "m_PostInfinity": 2}}],
            "m_PositionCurves": [{"path": "", "curve": {"m_Curve": [
                {"time": 0, "value": [0, 1, 0], "inSlope": [0, 0, 0], "outSlope": [0, 0, 0]},
                {"time": 1, "value": [2, 1, 0], "inSlope": [0, 0, 0], "outSlope": [0, 0, 0]}]}}],
            "m_FloatCurves": [{"path": "Arm", "attribute": "m_Intensity", "classID": 108,
                "curve": {"m_Curve": [[0, 1, 0, 0], [1, 0.5, 0, 0]]}}],
            "m_Events": [{"time": 0.5, "functionName": "Step", "floatParameter": 2}]}}
    ]})";

// Fills in the flag as raw JSON text, so the caller chooses its type as well as its value. The
// search is case-sensitive and passes over the field name m_Compressed; 10 is the length of the
// marker.
std::string LevelWith(const char* compressed)
{
    std::string text = kClipLevel;
    text.replace(text.find("COMPRESSED"), 10, compressed);
    return text;
}

// Gives the first clip in the level's shared assets, or null when the file does not open or holds
// no clip. The file is closed on return while the clip lives on, so the caller has to destroy it.
AnimationClip* ReadClip(const std::string& bundle)
{
    std::unique_ptr<SerializedFile> shared = OpenDataFile(bundle + "/Data/sharedassets0.assets");
    if (!shared)
        return nullptr;
    for (const auto& entry : shared->GetObjectTable())
    {
        if (entry.classID != ClassID(AnimationClip))
            continue;
        Object* object = nullptr;
        shared->ReadObject(entry.localID, 0, kCreateDefault, false, object);
        return dynamic_pptr_cast<AnimationClip>(object);
    }
    return nullptr;
}
}

TEST_F(DataBuilderTest, ClipsAreBuiltPlainAndCompressedFromTheirRecords)
{
    // Both forms are held to the same expectations, each built from its own fresh folders so that
    // nothing of the first pass can reach the second.
    for (const char* compressed : {"false", "true"})
    {
        SCOPED_TRACE(compressed);
        TemporaryFolder source;
        TemporaryFolder bundle;
        const ContentFolder content(source.Path());
        content.Write("Bundle.json", json::parse(R"({"levels": ["Level.json"]})"));
        content.Write("Level.json", LevelWith(compressed));
        ASSERT_TRUE(Build(source.Path(), bundle.Path()));

        AnimationClip* clip = ReadClip(bundle.Path());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetCompressed(), std::string(compressed) == "true");
        EXPECT_EQ(clip->GetWrapMode(), 2);
        EXPECT_EQ(clip->GetSampleRate(), 30.0f);
        ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
        const AnimationCurveQuat& rotation = clip->GetRotationCurves()[0].curve;
        EXPECT_EQ(clip->GetRotationCurves()[0].path, "Arm");
        // Fatal, because the checks that follow read the key at index 1.
        ASSERT_EQ(rotation.GetKeyCount(), 2);
        EXPECT_FLOAT_EQ(rotation.GetKey(1).time, 0.5f);
        // Compressed values are within the packing's step of a 1/1023 part of the range.
        EXPECT_NEAR(rotation.GetKey(1).value.y, 0.70710677f, 2e-3f);
        // Over a range of width 2, such as -1 to 1, a step of 1/1023 is about 0.00196, just inside
        // the tolerance of 2e-3.
        EXPECT_NEAR(rotation.GetKey(1).value.w, 0.70710677f, 2e-3f);
        ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
        // From here on the values are expected as written in both passes, with no allowance for
        // packing.
        EXPECT_EQ(clip->GetPositionCurves()[0].curve.GetKey(1).value, Vector3f(2, 1, 0));
        ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
        EXPECT_EQ(clip->GetFloatCurves()[0].classID, 108);
        EXPECT_EQ(clip->GetFloatCurves()[0].curve.GetKey(1).value, 0.5f);
        ASSERT_EQ(clip->GetEvents().size(), 1u);
        EXPECT_EQ(clip->GetEvents()[0].functionName, "Step");
        EXPECT_EQ(clip->GetEvents()[0].floatParameter, 2.0f);
        DestroySingleObject(clip);
    }
}

// The number 1 leaves the level valid JSON, so the build has to fail over the type of the value
// and not over parsing. The same template builds with true and false in the test above, which
// leaves the flag as the only difference.
TEST_F(DataBuilderTest, ACompressedFlagThatIsNoBooleanIsRefused)
{
    TemporaryFolder source;
    TemporaryFolder bundle;
    const ContentFolder content(source.Path());
    content.Write("Bundle.json", json::parse(R"({"levels": ["Level.json"]})"));
    content.Write("Level.json", LevelWith("1"));
    EXPECT_FALSE(Build(source.Path(), bundle.Path()));
}

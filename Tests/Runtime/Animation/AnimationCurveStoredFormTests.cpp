/*
 * Checks how animation curves of float, vector and quaternion values are laid out in their stored
 * form and how they come back from it. Hand-written hex fixtures are the reference: Write runs a
 * curve through the binary writer and the result is compared with them, while Read feeds the same
 * bytes to a curve and reports how many were consumed. A second group of tests swaps the count and
 * keys for a size and offset into a resource image file, and looks at who owns the key storage
 * afterwards. Damaged counts and ranges have to leave an empty curve and a log message.
 */
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
typedef std::vector<UInt8> Bytes;

// "02000000 0000803f" → the bytes in that order.
Bytes Hex(const std::string& text)
{
    // Spaces and line breaks are dropped first, so fixtures can be grouped by field. Digits are
    // then taken in pairs, and an odd digit at the end is ignored.
    Bytes bytes;
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\n')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(UInt8(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

template<class Curve> Bytes Write(Curve& curve)
{
    Bytes bytes;
    MemoryCacher cache(bytes, false);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(cache);
    curve.Transfer(transfer);
    // The writing has to be completed before the vector is handed back, because the cache writes
    // into this local vector.
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads the bytes into the curve, with an optional resource image active; gives the bytes read.
template<class Curve> size_t Read(Curve& curve, Bytes bytes, ResourceImage* image = nullptr)
{
    // The bytes parameter is a copy that dies on return, so a curve must not keep pointers into
    // it. An image is passed by pointer and stays with the caller, which is what lets keys be used
    // in place there.
    MemoryCacher cache(bytes, true);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(cache, 0, bytes.size());
    if (image)
    {
        ResourceImageGroup group;
        // The slot filled here and the one made active below must be the same index.
        group.resourceImages[kResourceImage] = image;
        transfer.GetCachedReader().InitResourceImages(group);
        transfer.SetActiveResourceImage(kResourceImage);
    }
    curve.Transfer(transfer);
    return transfer.GetCachedReader().End();
}

template<class Curve> TypeTreeNode TypeTreeOf(Curve& curve)
{
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, 0);
    transfer.Transfer(curve, "m_Curve");
    return root;
}

std::string CurveChildren(const TypeTreeNode& node)
{
    // A space follows each entry, the last one too, which is why the expected strings end in a
    // space.
    std::string s;
    for (const TypeTreeNode& child : node.m_Children)
        s += child.m_Name + ":" + child.m_Type + " ";
    return s;
}

// Keys (0, 1, 2, 3) and (0.5, −1, 0.25, −2), pre-infinity 1, post-infinity 0.
const char* const kFloatCurveBytes =
    "02000000"
    "00000000 0000803f 00000040 00004040"
    "0000003f 000080bf 0000803e 000000c0"
    "01000000 00000000";

AnimationCurve MakeFloatCurve()
{
    return MakeCurve({MakeKey(0.0f, 1.0f, 2.0f, 3.0f), MakeKey(0.5f, -1.0f, 0.25f, -2.0f)}, 1, 0);
}

// One key: time 1, value (1, 2, 3), in (0.5, 0.25, 0), out (−1, −2, 0); pre 2, post 1.
const char* const kVectorCurveBytes =
    "01000000"
    "0000803f"
    "0000803f 00000040 00004040"
    "0000003f 0000803e 00000000"
    "000080bf 000000c0 00000000"
    "02000000 01000000";

// One key: time 0.5, value (0, 0, 0, 1), in 0, out (1, 0, 0, 0); pre 0, post 2.
const char* const kRotationCurveBytes =
    "01000000"
    "0000003f"
    "00000000 00000000 00000000 0000803f"
    "00000000 00000000 00000000 00000000"
    "0000803f 00000000 00000000 00000000"
    "00000000 02000000";
}

TEST(AnimationCurveStoredForm, TypeTreesOfTheThreeVariants)
{
    AnimationCurve floats;
    AnimationCurveVec3 vectors;
    AnimationCurveQuat rotations;
    TypeTreeNode trees[3] = {TypeTreeOf(floats), TypeTreeOf(vectors), TypeTreeOf(rotations)};
    const char* valueTypes[3] = {"float", "Vector3f", "Quaternionf"};
    // A key is a float time plus a value and two slopes: 4 + 3 × 4 = 16, 4 + 3 × 12 = 40 and 4 + 3
    // × 16 = 52 bytes.
    const int keySizes[3] = {16, 40, 52};
    for (int i = 0; i < 3; ++i)
    {
        const TypeTreeNode& root = trees[i];
        EXPECT_EQ(root.m_Type, "AnimationCurve");
        EXPECT_EQ(root.m_Version, 2);
        EXPECT_EQ(CurveChildren(root), "m_Curve:vector m_PreInfinity:int m_PostInfinity:int ");
        for (const TypeTreeNode& field : root.m_Children)
            EXPECT_TRUE(field.m_MetaFlag & 1) << field.m_Name;
        const TypeTreeNode* key = root.FindPath("m_Curve.Array.data");
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->m_Type, "Keyframe");
        EXPECT_EQ(key->m_ByteSize, keySizes[i]);
        std::string v = valueTypes[i];
        EXPECT_EQ(CurveChildren(*key), "time:float value:" + v + " inSlope:" + v + " outSlope:" + v + " ");
        EXPECT_EQ(root.FindPath("m_PreInfinity")->m_ByteSize, 4);
    }
}

TEST(AnimationCurveStoredForm, BinaryFormsMatchTheirFixtures)
{
    AnimationCurve floats = MakeFloatCurve();
    EXPECT_EQ(Write(floats), Hex(kFloatCurveBytes));

    AnimationCurveVec3 vectors;
    KeyframeTpl<Vector3f> v(1.0f, Vector3f(1, 2, 3));
    v.inSlope = Vector3f(0.5f, 0.25f, 0);
    v.outSlope = Vector3f(-1, -2, 0);
    vectors.AddKey(v);
    vectors.SetPreInfinityInternal(2);
    vectors.SetPostInfinityInternal(1);
    EXPECT_EQ(Write(vectors), Hex(kVectorCurveBytes));

    AnimationCurveQuat rotations;
    // The in slope is not set here, and the fixture expects four zero floats for it, so this also
    // relies on what the key constructor leaves there.
    KeyframeTpl<Quaternionf> q(0.5f, Quaternionf(0, 0, 0, 1));
    q.outSlope = Quaternionf(1, 0, 0, 0);
    rotations.AddKey(q);
    rotations.SetPreInfinityInternal(0);
    rotations.SetPostInfinityInternal(2);
    EXPECT_EQ(Write(rotations), Hex(kRotationCurveBytes));
}

TEST(AnimationCurveStoredForm, ReadingGivesTheKeysAndInvalidatesTheCaches)
{
    AnimationCurve floats = MakeCurve({MakeKey(0, 0), MakeKey(1, 1)});
    // Both evaluations come before the read so that the two caches hold something from the old
    // keys. An infinite start afterwards marks them as invalid; a cache that survived would answer
    // from the replaced keys.
    floats.Evaluate(0.5f);
    floats.EvaluateHoldingEnds(0.5f);
    // 4 bytes of count, two keys of 16 and two infinity modes of 4 make 44. The same sum gives 4 +
    // 40 + 8 = 52 for the vector curve and 4 + 52 + 8 = 64 for the rotation curve.
    EXPECT_EQ(Read(floats, Hex(kFloatCurveBytes)), 44u);
    EXPECT_EQ(floats.GetPlaybackCache().start, std::numeric_limits<float>::infinity());
    EXPECT_EQ(floats.GetHeldEndsCache().start, std::numeric_limits<float>::infinity());
    ASSERT_EQ(floats.GetKeyCount(), 2);
    // The literal contains zero bytes, so the length is given explicitly. It is the second key of
    // the fixture: 0.5, −1, 0.25, −2.
    EXPECT_EQ(std::memcmp(&floats.GetKey(1), "\x00\x00\x00\x3f\x00\x00\x80\xbf\x00\x00\x80\x3e\x00\x00\x00\xc0", 16), 0);
    EXPECT_EQ(floats.GetPreInfinityInternal(), 1);
    EXPECT_EQ(floats.GetPostInfinityInternal(), 0);
    EXPECT_NEAR(floats.Evaluate(0.25f), CurveReference::Evaluate(ReferenceKeys(floats), 0.25), 1e-5);

    AnimationCurveVec3 vectors;
    EXPECT_EQ(Read(vectors, Hex(kVectorCurveBytes)), 52u);
    ASSERT_EQ(vectors.GetKeyCount(), 1);
    EXPECT_EQ(vectors.GetKey(0).value, Vector3f(1, 2, 3));
    EXPECT_EQ(vectors.GetKey(0).outSlope, Vector3f(-1, -2, 0));

    AnimationCurveQuat rotations;
    // The curve starts with a key at time 3, so a count of 1 after the read shows that stored keys
    // replace old ones and are not added to them.
    rotations.AddKey(KeyframeTpl<Quaternionf>(3.0f, Quaternionf(1, 0, 0, 0)));
    rotations.EvaluateHoldingEnds(1.0f);
    EXPECT_EQ(Read(rotations, Hex(kRotationCurveBytes)), 64u);
    EXPECT_EQ(rotations.GetHeldEndsCache().start, std::numeric_limits<float>::infinity());
    ASSERT_EQ(rotations.GetKeyCount(), 1);
    EXPECT_EQ(rotations.GetKey(0).outSlope, Quaternionf(1, 0, 0, 0));
    EXPECT_EQ(rotations.GetPostInfinityInternal(), 2);
}

TEST(AnimationCurveStoredForm, AKeyCountBeyondTheBytesReadsAsNoKeys)
{
    LogCapture log;
    AnimationCurve curve = MakeFloatCurve();
    // 1000 keys announced, two present.
    Bytes bytes = Hex(kFloatCurveBytes);
    // The count is little-endian: e8 03 00 00 is 0x3e8, or 1000. The upper two bytes are already
    // zero in the fixture.
    bytes[0] = 0xe8;
    bytes[1] = 0x03;
    Read(curve, bytes);
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
    EXPECT_TRUE(log.Contains("is corrupted")) << log.Count();
}

namespace
{
// A resource image file: four bytes of padding, then the two keys of MakeFloatCurve.
struct KeyImage
{
    // Members are initialized in the order they are declared: the path is built from the folder,
    // and the constructor body needs path and keys.
    TemporaryFolder folder;
    std::string path = folder / "level0.resourceImage";
    Bytes keys = Hex(kFloatCurveBytes);

    KeyImage()
    {
        std::string bytes(4, '\x7f');
        // The fixture begins with its 4-byte count, so the 32 bytes of keys start at index 4. They
        // also land at offset 4 in the file, whose length is 4 + 32 + 6 = 42.
        bytes.append(reinterpret_cast<const char*>(keys.data()) + 4, 32);
        bytes.append(6, '\0');
        WriteFileBytes(path, bytes);
    }
};

// "ri_size" and "ri_offset" in place of the count and keys, then the infinity modes.
Bytes Redirect(UInt32 size, UInt32 offset)
{
    // The size counts keys, not bytes. Two 4-byte fields and two modes make the 16 bytes that a
    // redirected read consumes.
    Bytes bytes(8);
    std::memcpy(&bytes[0], &size, 4);
    std::memcpy(&bytes[4], &offset, 4);
    Bytes modes = Hex("01000000 00000000");
    bytes.insert(bytes.end(), modes.begin(), modes.end());
    return bytes;
}
}

TEST(AnimationCurveStoredForm, KeysReadFromAResourceImageAreUsedInPlace)
{
    KeyImage file;
    // The image is declared before the curve and so outlives it, which matters because the curve's
    // keys point into the image's memory.
    ResourceImage image(file.path, false);
    ASSERT_EQ(image.GetSize(), 42u);
    AnimationCurve curve;
    EXPECT_EQ(Read(curve, Redirect(2, 4), &image), 16u);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_FALSE(curve.GetKeys().owns_data());
    EXPECT_EQ(static_cast<const void*>(curve.GetKeys().data()), image.GetData() + 4);
    EXPECT_EQ(curve.GetPreInfinityInternal(), 1);
    EXPECT_NEAR(curve.Evaluate(0.25f), CurveReference::Evaluate(ReferenceKeys(MakeFloatCurve()), 0.25), 1e-5);

    // Inserting needs more room than the image holds: the keys move to storage of their own,
    // and the image keeps its bytes.
    EXPECT_EQ(curve.AddKey(MakeKey(2, 2)), 2);
    EXPECT_TRUE(curve.GetKeys().owns_data());
    EXPECT_EQ(std::memcmp(image.GetData() + 4, file.keys.data() + 4, 32), 0);
    EXPECT_EQ(curve.GetKey(1).value, -1.0f);
}

TEST(AnimationCurveStoredForm, MisalignedImageKeysAreCopied)
{
    KeyImage file;
    std::string shifted;
    ReadFileBytes(file.path, shifted);
    // Two bytes in front move the keys from offset 4 to 6. That is no multiple of 4, the alignment
    // floats need, so the reader has to copy them into storage the curve owns.
    WriteFileBytes(file.path, "\x01\x02" + shifted);
    ResourceImage image(file.path, false);
    AnimationCurve curve;
    Read(curve, Redirect(2, 6), &image);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_TRUE(curve.GetKeys().owns_data());
    EXPECT_EQ(curve.GetKey(1).outSlope, -2.0f);
}

TEST(AnimationCurveStoredForm, ImageRangesOutsideTheImageGiveAnEmptyCurve)
{
    struct
    {
        // 32 bytes at 40 run past the end at 42, and 3 keys at 4 would end at 52. Offset 1000
        // starts outside. The last two catch 32-bit overflow: 0xffffffff × 16 does not fit, and
        // 0xfffffff0 + 16 wraps to 0, which would look like a valid end.
        UInt32 size, offset;
    } cases[] = {{2, 40}, {3, 4}, {1, 1000}, {0xffffffffu, 0}, {1, 0xfffffff0u}};
    KeyImage file;
    ResourceImage image(file.path, false);
    for (const auto& c : cases)
    {
        // Each case gets its own capture and a curve that already has two keys, so neither an
        // earlier message nor an untouched curve can satisfy the checks.
        LogCapture log;
        AnimationCurve curve = MakeFloatCurve();
        Read(curve, Redirect(c.size, c.offset), &image);
        EXPECT_EQ(curve.GetKeyCount(), 0) << c.size << " at " << c.offset;
        EXPECT_EQ(curve.Evaluate(0.1f), 0.0f);
        EXPECT_TRUE(log.Contains("is corrupted")) << c.size << " at " << c.offset;
    }
}

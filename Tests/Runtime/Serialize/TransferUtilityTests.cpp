/*
 * Tests for the helpers that run an object's serialized fields through memory: writing to and
 * reading from a byte vector, copying state, building a type tree, and remapping or collecting
 * references. Make creates the objects and keeps their slots in the fixture until the test ends.
 * Several tests set references by bare instance ID, because the helpers work on the numbers there.
 * The collecting tests need real objects, because the walk goes on through the fields of what a
 * reference points at.
 */
#include "Common/LogCapture.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "SerializeTestClasses.h"
#include "SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class TransferUtilityTest : public SerializeClassesTest
{
protected:
    // The object is created by class ID, so T has to be a registered class before this runs. The
    // pointer returned is not the caller's to delete; its slot stays in the vector.
    template<class T> T* Make()
    {
        slots.emplace_back(new ObjectSlot);
        slots.back()->object = Object::CreateByClassID(T::GetClassIDStatic());
        return slots.back()->template As<T>();
    }
    // Holding the slots by unique_ptr keeps each one at its address while the vector grows, up to
    // 20000 entries in the long chain test.
    std::vector<std::unique_ptr<ObjectSlot>> slots;
};

TEST_F(TransferUtilityTest, AnObjectsStoredFormFillsTheVectorExactly)
{
    SerializeTestThing* thing = Make<SerializeTestThing>();
    thing->m_Value = 3;
    // -40 is 0xFFFFFFD8, which is stored low byte first as D8 FF FF FF in the bytes expected
    // below.
    thing->m_Other.SetInstanceID(-40);
    // Starts longer than the result and filled with 0xEE, so a vector that is not cut to 16 bytes,
    // or bytes left unwritten, would show in the comparison.
    std::vector<UInt8> data(1000, 0xEE);
    LogCapture log;
    WriteObjectToVector(*thing, &data);
    // Name count, value, reference (instance ID, 0): the writer grew a 256-byte block.
    EXPECT_EQ(data, Bytes({0, 0, 0, 0, 3, 0, 0, 0, 0xD8, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

    SerializeTestThing* copy = Make<SerializeTestThing>();
    ReadObjectFromVector(copy, data);
    EXPECT_EQ(copy->m_Value, 3);
    EXPECT_EQ(copy->m_Other.GetInstanceID(), -40);
    EXPECT_EQ(copy->m_AwakeMode, -1);
    EXPECT_EQ(log.Count(), 0u);

    // Ten bytes hold the name count (0-3), the value (4-7) and only two of the four bytes of the
    // instance ID. The read logs an error and the reference becomes 0 instead of keeping its
    // earlier -40.
    data.resize(10);
    ReadObjectFromVector(copy, data);
    EXPECT_TRUE(log.Contains("Error while reading serialized data."));
    EXPECT_EQ(copy->m_Other.GetInstanceID(), 0);
}

TEST_F(TransferUtilityTest, CopiedStateSharesNoOwnerWithItsSource)
{
    SerializeTestLink* source = Make<SerializeTestLink>();
    source->m_Owner.SetInstanceID(-100);
    source->m_Shared.SetInstanceID(-102);
    source->m_Children = {PPtr<Object>::FromInstanceID(-104)};
    source->SetHideFlags(kDontSave);
    SerializeTestLink* copy = Make<SerializeTestLink>();
    // The two objects carry different flags, so the 0 expected after the copy can come neither
    // from keeping the target's nor from taking the source's.
    copy->SetHideFlags(kHideInHierarchy);

    CopySerializedState(*source, *copy);
    EXPECT_EQ(copy->m_Owner.GetInstanceID(), 0);
    EXPECT_EQ(copy->m_Shared.GetInstanceID(), -102);
    ASSERT_EQ(copy->m_Children.size(), 1u);
    EXPECT_EQ(copy->m_Children[0].GetInstanceID(), -104);
    EXPECT_EQ(copy->GetHideFlags(), 0);
    EXPECT_EQ(copy->m_AwakeMode, int(kInstantiateOrCreateFromCodeAwakeFromLoad));
    EXPECT_EQ(source->m_Owner.GetInstanceID(), -100);
}

TEST_F(TransferUtilityTest, TypeTreesGiveFieldOffsetsInsideTheObject)
{
    SerializeTestThing* thing = Make<SerializeTestThing>();
    TypeTreeNode root;
    // A stale child placed in the root beforehand: generation has to drop it, or four children
    // would be counted instead of three.
    root.m_Children.emplace_back();
    GenerateTypeTree(*thing, &root);
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "SerializeTestThing");
    EXPECT_EQ(root.m_ByteOffset, 0);
    ASSERT_EQ(root.m_Children.size(), 3u);
    const char* start = reinterpret_cast<const char*>(thing);
    const TypeTreeNode* value = root.FindChild("m_Value");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->m_ByteOffset, reinterpret_cast<const char*>(&thing->m_Value) - start);
    EXPECT_EQ(value->m_DirectPtr, &thing->m_Value);
    EXPECT_EQ(root.FindChild("m_Other")->m_Type, "PPtr<SerializeTestThing>");
    EXPECT_EQ(root.FindChild("m_Name")->m_MetaFlag, 0x8001u);
}

TEST_F(TransferUtilityTest, RemappingFollowsTheMapAndTheFlags)
{
    SerializeTestLink* link = Make<SerializeTestLink>();
    // RemapPPtrs changes the object in place, so both runs have to start from the same IDs.
    auto reset = [link]() {
        link->m_Owner.SetInstanceID(-10);
        link->m_Shared.SetInstanceID(-12);
        link->m_Children = {PPtr<Object>::FromInstanceID(-14), PPtr<Object>::FromInstanceID(20),
                            PPtr<Object>::FromInstanceID(-16)};
        link->m_Father.SetInstanceID(-18);
        link->m_Cleared.SetInstanceID(-10);
        link->m_Plain.SetInstanceID(-22);
    };
    const RemapPPtrMap map{{-14, -114}, {-12, -112}, {-10, -110}};

    // As cloning remaps: 0x2 keeps its target, 0x4 is cleared, 0x80 not in the map is
    // cleared, anything else not in the map keeps pointing at the original.
    reset();
    // 0x6 is 0x2 and 0x4 together. m_Shared keeps -12 and m_Cleared becomes 0 although the map has
    // entries for both IDs, so these flags win over the map.
    RemapPPtrs(*link, map, 0x6);
    EXPECT_EQ(link->m_Owner.GetInstanceID(), -110);
    EXPECT_EQ(link->m_Shared.GetInstanceID(), -12);
    EXPECT_EQ(link->m_Children[0].GetInstanceID(), -114);
    EXPECT_EQ(link->m_Children[1].GetInstanceID(), 20);
    EXPECT_EQ(link->m_Children[2].GetInstanceID(), -16);
    EXPECT_EQ(link->m_Father.GetInstanceID(), 0);
    EXPECT_EQ(link->m_Cleared.GetInstanceID(), 0);
    EXPECT_EQ(link->m_Plain.GetInstanceID(), -22);

    // With 0x1, references outside the map survive only when their object is in a file.
    TestPersistentProvider provider;
    // ID 20 alone gets a path. -16 and -22 are in neither the map nor the provider, so they become
    // 0 in this run.
    provider.paths[20] = "library/assets";
    reset();
    RemapPPtrs(*link, map, 0x1);
    EXPECT_EQ(link->m_Children[1].GetInstanceID(), 20);
    EXPECT_EQ(link->m_Children[2].GetInstanceID(), 0);
    EXPECT_EQ(link->m_Plain.GetInstanceID(), 0);
    // 0x4 is not passed this time, so this field goes through the map like an ordinary one: -10
    // becomes -110.
    EXPECT_EQ(link->m_Cleared.GetInstanceID(), -110);
    EXPECT_EQ(link->m_Shared.GetInstanceID(), -12);
}

TEST_F(TransferUtilityTest, CollectingFollowsStrongReferencesOnce)
{
    SerializeTestLink* a = Make<SerializeTestLink>();
    SerializeTestLink* b = Make<SerializeTestLink>();
    SerializeTestLink* weak = Make<SerializeTestLink>();
    SerializeTestLink* child = Make<SerializeTestLink>();
    // a and b refer to each other, so the walk ends only if objects already collected are not
    // entered again. The starting object counts as collected too. The m_Shared reference is not
    // followed, and an ID with no object behind it, -999998, is left out.
    a->m_Owner = b;
    b->m_Owner = a;
    a->m_Shared = weak;
    b->m_Children = {PPtr<Object>(child), PPtr<Object>::FromInstanceID(-999998)};
    std::set<SInt32> collected;
    CollectPPtrs(*a, &collected);
    EXPECT_EQ(collected, (std::set<SInt32>{a->GetInstanceID(), b->GetInstanceID(), child->GetInstanceID()}));
}

TEST_F(TransferUtilityTest, CollectingALongChainNeedsNoDeepStack)
{
    const int length = 20000;
    std::vector<SerializeTestLink*> chain;
    for (int i = 0; i < length; i++)
        chain.push_back(Make<SerializeTestLink>());
    for (int i = 0; i + 1 < length; i++)
        chain[size_t(i)]->m_Owner = chain[size_t(i + 1)];
    std::set<SInt32> collected;
    // Each link owns the next, so a walk that called itself for every reference would nest 20000
    // levels deep here.
    CollectPPtrs(*chain[0], &collected);
    EXPECT_EQ(collected.size(), size_t(length));
}
}

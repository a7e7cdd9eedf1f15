/*
 * Checks how PPtrRemapTransfer walks a record's references and hands each one to a
 * GenerateIDFunctor. Holder mixes single, nested and keyed references with plain data, and
 * RecordingFunctor logs what it is shown while answering with a shifted ID. The same walk is run
 * without and with write-back, and the meta flag stack is tested alone.
 */
#include "SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class RecordingFunctor : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 id, TransferMetaFlags flags) override
    {
        seen.push_back({id, flags});
        // Null stays null; other IDs move down by 100, so -2 becomes -102 and a replaced reference
        // is easy to tell.
        return id == 0 ? 0 : id - 100;
    }
    std::vector<std::pair<SInt32, TransferMetaFlags>> seen;
};

struct Inner
{
    TestRef target;
    SInt32 plain = 5;
    DECLARE_SERIALIZE(Inner)
};
template<class TransferFunction> void Inner::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(target, "target", 0x4);
    transfer.Transfer(plain, "plain");
}

struct Holder
{
    TestRef m_Single{-2};
    std::vector<Inner> m_Inners{Inner{TestRef{-4}}, Inner{TestRef{-6}}};
    std::map<TestRef, SInt32> m_ByRef{{TestRef{-8}, 1}, {TestRef{-10}, 2}};
    std::vector<SInt32> m_Plain{1, 2, 3};
    std::string m_Name = "x";
    DECLARE_SERIALIZE(Holder)
};
template<class TransferFunction> void Holder::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Single, "m_Single", 0x40);
    transfer.Transfer(m_Inners, "m_Inners", 0x80);
    transfer.Transfer(m_ByRef, "m_ByRef");
    transfer.Transfer(m_Plain, "m_Plain", 0x40);
    transfer.Transfer(m_Name, "m_Name", 0x40);
}

TEST(PPtrRemap, TheFunctorSeesEveryReferenceWithItsEnclosingFlags)
{
    Holder holder;
    RecordingFunctor functor;
    PPtrRemapTransfer observe(functor, false);
    holder.Transfer(observe);
    // The inner references carry 0x80 from m_Inners and 0x4 from target, together 0x84. The map is
    // walked in key order, so -10 comes before -8. The plain numbers and the string never reach
    // the functor.
    std::vector<std::pair<SInt32, TransferMetaFlags>> expected{
        {-2, 0x40}, {-4, 0x84}, {-6, 0x84}, {-10, 0}, {-8, 0}};
    EXPECT_EQ(functor.seen, expected);
    // Without write-back nothing changes.
    EXPECT_EQ(holder.m_Single.instanceID, -2);
    EXPECT_EQ(holder.m_Inners[1].target.instanceID, -6);
    EXPECT_EQ(holder.m_ByRef.begin()->first.instanceID, -10);
    EXPECT_EQ(observe.GetMetaFlags(), 0u);
}

TEST(PPtrRemap, WriteBackReplacesReferencesAndRebuildsKeyedMaps)
{
    Holder holder;
    RecordingFunctor functor;
    PPtrRemapTransfer remap(functor, true);
    holder.Transfer(remap);
    EXPECT_EQ(holder.m_Single.instanceID, -102);
    EXPECT_EQ(holder.m_Inners[0].target.instanceID, -104);
    EXPECT_EQ(holder.m_Inners[0].plain, 5);
    ASSERT_EQ(holder.m_ByRef.size(), 2u);
    // Map keys are const and ordered, so a changed key needs a new entry; each value must follow
    // its key, -8 to -108 with 1.
    EXPECT_EQ(holder.m_ByRef.at(TestRef{-108}), 1);
    EXPECT_EQ(holder.m_ByRef.at(TestRef{-110}), 2);
    EXPECT_EQ(holder.m_Plain, (std::vector<SInt32>{1, 2, 3}));
}

TEST(PPtrRemap, DeepNestingKeepsTheFlagStackBalanced)
{
    RecordingFunctor functor;
    PPtrRemapTransfer remap(functor, false);
    for (int i = 0; i < 40; i++)
        remap.PushMetaFlags(1u << (i % 20));
    // Bits 0 to 19 are each pushed twice and combine by OR into 0xFFFFF.
    EXPECT_EQ(remap.GetMetaFlags(), 0xFFFFFu);
    for (int i = 0; i < 40; i++)
        remap.PopMetaFlags();
    EXPECT_EQ(remap.GetMetaFlags(), 0u);
}
}

/*
 * Checks the time manager as an engine object: its identity, its frame step, its stored bytes and
 * the repair of bad settings after loading. The fixture puts host time on a virtual clock, so time
 * moves only when a test advances it, and creates one manager per test. The loading tests feed raw
 * floats through Read and then call Awake, the step that checks the values and reports
 * replacements.
 */
#include "Common/StoredFormTestSupport.h"
#include "Runtime/Input/TimeManager.h"
#include "Host/HostClock.h"
#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using StoredFormTest::Bytes;
using StoredFormTest::Read;
using StoredFormTest::Write;



// Copies each float's bytes in host order, so the result matches the little-endian stored form on
// a little-endian host. Three values give 12 bytes, in the order fixed step, maximum step, time
// scale.
Bytes FloatBytes(std::initializer_list<float> values)
{
    Bytes out;
    for (float v : values)
    {
        UInt8 raw[4];
        std::memcpy(raw, &v, 4);
        out.insert(out.end(), raw, raw + 4);
    }
    return out;
}

class TimeManagerTest : public RegisteredClassesTest
{
protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        // The virtual clock starts from the present host time rather than from zero, so the
        // reading does not jump when the source changes.
        HostUseVirtualClock(HostAbsoluteTime());
        m_Time = NewObject<TimeManager>();
        ASSERT_NE(m_Time, nullptr);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Time);
        HostSetClockSource(nullptr);
    }

    TimeManager* m_Time = nullptr;
};
}

TEST_F(TimeManagerTest, IsTheRegisteredGlobalManagerOfIndexSeven)
{
    EXPECT_EQ(m_Time->GetClassID(), 5);
    EXPECT_STREQ(m_Time->GetName(), "TimeManager");
    EXPECT_TRUE(Object::IsDerivedFromClassID(5, ClassID(GlobalGameManager)));
    EXPECT_EQ(static_cast<Object*>(m_Time), Object::IDToPointerLocked(m_Time->GetInstanceID()));
    EXPECT_EQ(m_Time->GetTimeScale(), 1.0f);
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), 0.02f);

    InitializeManagerContext();
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);
    // The table slot is filled by hand here; until then the pointer accessor answers null.
    GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
    EXPECT_EQ(&GetTimeManager(), m_Time);
    // Destroying the manager must also empty its table slot, or the accessor would hand out a
    // dangling pointer.
    DestroySingleObject(m_Time);
    // Cleared so that TearDown does not destroy the same object a second time.
    m_Time = nullptr;
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);
}

TEST_F(TimeManagerTest, UpdateIsTheFrameStepOfTheClocks)
{
    m_Time->Update();
    m_Time->Update();
    // Host time has not moved between the two updates, yet the time reads 0.02 after them.
    EXPECT_EQ(m_Time->GetCurTime(), 0.02f);
    EXPECT_EQ(m_Time->GetFrameCount(), 2);
    HostAdvanceVirtualTime(HostSecondsToNanoseconds(1.0));
    m_Time->Update();
    // The one-second jump is cut to the default maximum step of 1/3.
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.33333334f);
}

TEST_F(TimeManagerTest, StoredFormIsThreeFloatsUnderBase)
{
    TypeTreeNode root;
    TypeTreeTransfer typeTree(root, 0);
    m_Time->TransferTypeTree(typeTree);
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "TimeManager");
    const char* names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"};
    // Asserted rather than expected, because the loop below indexes the three names by child
    // position.
    ASSERT_EQ(root.m_Children.size(), 3u);
    size_t i = 0;
    for (const TypeTreeNode& child : root.m_Children)
    {
        EXPECT_EQ(child.m_Name, names[i]);
        EXPECT_EQ(child.m_Type, "float");
        EXPECT_EQ(child.m_ByteSize, 4);
        EXPECT_EQ(child.m_MetaFlag, 2048u);
        EXPECT_TRUE(child.m_Children.empty());
        ++i;
    }

    // The defaults as the file holds them: 0.02, 1/3 and 1, little-endian.
    const Bytes defaults = {0x0A, 0xD7, 0xA3, 0x3C, 0xAB, 0xAA, 0xAA, 0x3E, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(Write(*m_Time), defaults);
}

TEST_F(TimeManagerTest, LoadedSettingsDriveTheClocksAfterAwake)
{
    // 0.05, 0.2 and 2 as stored.
    const Bytes stored = {0xCD, 0xCC, 0x4C, 0x3D, 0xCD, 0xCC, 0x4C, 0x3E, 0x00, 0x00, 0x00, 0x40};
    TimeManager* loaded = NewObject<TimeManager>();
    EXPECT_EQ(Read(*loaded, stored), stored.size());
    // The capture opens after Read, so its count covers Awake alone.
    LogCapture log;
    loaded->Awake(kDidLoadFromDisk);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(loaded->GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(loaded->GetFixedClock().m_SmoothDeltaTime, 0.05f);
    // The inverse follows the loaded step: 1 / 0.05 = 20.
    EXPECT_EQ(loaded->GetFixedClock().m_InvDeltaTime, 20.0f);
    EXPECT_EQ(loaded->GetMaximumDeltaTime(), 0.2f);
    EXPECT_EQ(loaded->GetTimeScale(), 2.0f);
    // Writing gives back the same 12 bytes, which shows that Awake leaves values within range
    // unchanged.
    EXPECT_EQ(Write(*loaded), stored);
    DestroySingleObject(loaded);
}

TEST_F(TimeManagerTest, StoredSettingsOutOfRangeAreReportedAndReplaced)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float fixed, maximum, scale;
        float expectFixed, expectMaximum, expectScale;
        // One message is expected for each setting that gets replaced.
        size_t messages;
    };
    // The fixed step is held between 0.0001 and 10, with NaN going to the lower end. A maximum
    // that is NaN or below the fixed step becomes the fixed step, so 0.01 turns into 0.02. A
    // negative scale becomes 1, while a scale of 0 is valid and goes unreported.
    const Case cases[] = {
        {0.0f, 0.3f, 1.0f, 0.0001f, 0.3f, 1.0f, 1},  // a zero step would never stop granting
        {nan, 0.3f, 1.0f, 0.0001f, 0.3f, 1.0f, 1},
        {-1.0f, 0.3f, 1.0f, 0.0001f, 0.3f, 1.0f, 1},
        {50.0f, 60.0f, 1.0f, 10.0f, 60.0f, 1.0f, 1},
        {0.02f, 0.01f, 1.0f, 0.02f, 0.02f, 1.0f, 1},
        {0.02f, nan, -3.0f, 0.02f, 0.02f, 1.0f, 2},
        {0.02f, 0.3f, 0.0f, 0.02f, 0.3f, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        // The same manager serves each row, so a row must supply all three values to overwrite
        // what the previous one left.
        Read(*m_Time, FloatBytes({c.fixed, c.maximum, c.scale}));
        LogCapture log;
        m_Time->Awake(kDidLoadFromDisk);
        EXPECT_EQ(log.Count(), c.messages) << c.fixed << " " << c.maximum << " " << c.scale;
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), c.expectFixed);
        EXPECT_EQ(m_Time->GetFixedClock().m_InvDeltaTime, 1.0f / c.expectFixed);
        EXPECT_EQ(m_Time->GetMaximumDeltaTime(), c.expectMaximum);
        EXPECT_EQ(m_Time->GetTimeScale(), c.expectScale);
    }
    Read(*m_Time, FloatBytes({0.0f, 0.3f, 1.0f}));
    LogCapture log;
    m_Time->Awake(kDidLoadFromDisk);
    EXPECT_TRUE(log.Contains("The stored fixed timestep 0 is out of range; 0.0001 is used."));
}

#include "Runtime/Input/TimeManager.h"
#include "Host/HostClock.h"
#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Stands in for the transfer kinds: records every field visited, and when reading
// hands out the values it was given.
struct RecordingTransfer
{
    struct Field
    {
        std::string name;
        unsigned flags;
        float value;
    };
    std::vector<Field> fields;
    std::vector<float> toRead;

    template<class T> void Transfer(T& data, const char* name, unsigned flags = 0)
    {
        static_assert(sizeof(T) == 4, "the time settings are stored as 32-bit floats");
        if (fields.size() < toRead.size())
            data = toRead[fields.size()];
        fields.push_back(Field{name, flags, float(data)});
    }
};

class TimeManagerTest : public RegisteredClassesTest
{
protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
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
    GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
    EXPECT_EQ(&GetTimeManager(), m_Time);
    DestroySingleObject(m_Time);
    m_Time = nullptr;
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);
}

TEST_F(TimeManagerTest, UpdateIsTheFrameStepOfTheClocks)
{
    m_Time->Update();
    m_Time->Update();
    EXPECT_EQ(m_Time->GetCurTime(), 0.02f);
    EXPECT_EQ(m_Time->GetFrameCount(), 2);
    HostAdvanceVirtualTime(HostSecondsToNanoseconds(1.0));
    m_Time->Update();
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.33333334f);
}

TEST_F(TimeManagerTest, StoresItsThreeSettingsInOrder)
{
    m_Time->SetFixedDeltaTime(0.025f);
    m_Time->SetMaximumDeltaTime(0.25f);
    m_Time->SetTimeScale(0.5f);
    RecordingTransfer write;
    m_Time->Transfer(write);
    ASSERT_EQ(write.fields.size(), 3u);
    EXPECT_EQ(write.fields[0].name, "Fixed Timestep");
    EXPECT_EQ(write.fields[0].value, 0.025f);
    EXPECT_EQ(write.fields[1].name, "Maximum Allowed Timestep");
    EXPECT_EQ(write.fields[1].value, 0.25f);
    EXPECT_EQ(write.fields[2].name, "m_TimeScale");
    EXPECT_EQ(write.fields[2].value, 0.5f);
    for (const RecordingTransfer::Field& field : write.fields)
        EXPECT_EQ(field.flags, 2048u) << field.name;

    // Reading, then awaking after load, makes the fixed clock follow the stored step.
    TimeManager* loaded = NewObject<TimeManager>();
    RecordingTransfer read;
    read.toRead = {0.05f, 0.2f, 2.0f};
    loaded->Transfer(read);
    LogCapture log;
    loaded->Awake(kDidLoadFromDisk);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(loaded->GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(loaded->GetFixedClock().m_SmoothDeltaTime, 0.05f);
    EXPECT_EQ(loaded->GetFixedClock().m_InvDeltaTime, 20.0f);
    EXPECT_EQ(loaded->GetMaximumDeltaTime(), 0.2f);
    EXPECT_EQ(loaded->GetTimeScale(), 2.0f);
    DestroySingleObject(loaded);
}

TEST_F(TimeManagerTest, StoredSettingsOutOfRangeAreReportedAndReplaced)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float fixed, maximum, scale;
        float expectFixed, expectMaximum, expectScale;
        size_t messages;
    };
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
        RecordingTransfer read;
        read.toRead = {c.fixed, c.maximum, c.scale};
        m_Time->Transfer(read);
        LogCapture log;
        m_Time->Awake(kDidLoadFromDisk);
        EXPECT_EQ(log.Count(), c.messages) << c.fixed << " " << c.maximum << " " << c.scale;
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), c.expectFixed);
        EXPECT_EQ(m_Time->GetFixedClock().m_InvDeltaTime, 1.0f / c.expectFixed);
        EXPECT_EQ(m_Time->GetMaximumDeltaTime(), c.expectMaximum);
        EXPECT_EQ(m_Time->GetTimeScale(), c.expectScale);
    }
    RecordingTransfer read;
    read.toRead = {0.0f, 0.3f, 1.0f};
    m_Time->Transfer(read);
    LogCapture log;
    m_Time->Awake(kDidLoadFromDisk);
    EXPECT_TRUE(log.Contains("The stored fixed timestep 0 is out of range; 0.0001 is used."));
}

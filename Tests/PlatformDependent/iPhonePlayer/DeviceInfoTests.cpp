/*
 * Checks the answers given about the device: the generation looked up from a model name, the
 * strings a DeviceInfoCache keeps, the fixed hardware figures, the stored identifier and the idle
 * timer switch. A FakeDevice sets the description that the host reports, and a DeviceInfoCache
 * then asks for it and remembers what it got. Tests make their own cache, because a remembered
 * answer outlives a change of device; a second cache plays the part of a later run.
 */
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Host/HostDevice.h"
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
// Installs a device description for the length of a test.
struct FakeDevice
{
    explicit FakeDevice(const HostDeviceDescription& description) { HostOverrideDeviceDescription(&description); }
    // Passes null, not the description that was in force before.
    ~FakeDevice() { HostOverrideDeviceDescription(nullptr); }
};
}

// The match is exact and respects case: iPhone3,2 and iphone1,1 both give 0, the answer for an
// unknown model.
TEST(DeviceInfo, GenerationTable)
{
    struct Case
    {
        const char* model;
        int generation;
    };
    const Case cases[] = {
        {"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPod1,1", 4},   {"iPod2,1", 5}, {"iPod3,1", 6},
        {"iPad1,1", 7},   {"iPhone3,1", 8}, {"iPod4,1", 9},   {"iPhone3,2", 0}, {"iphone1,1", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceGenerationForModel(c.model), c.generation) << c.model;
}

TEST(DeviceInfo, AnUnknownModelIsReportedOnceAndKept)
{
    FakeDevice device({"x86_64", "Linux host", "box", "Linux", "6.1"});
    DeviceInfoCache cache;
    LogCapture log(true);
    EXPECT_EQ(cache.GetDeviceGeneration(), 0);
    EXPECT_EQ(cache.GetDeviceGeneration(), 0);
    EXPECT_EQ(log.Console(), "UNRECOGNIZED device generation: x86_64\n");

    FakeDevice phone({"iPhone3,1", "iPhone", "Phone", "iPhone OS", "4.0"});
    EXPECT_EQ(cache.GetDeviceGeneration(), 0);  // asked once, whatever the answer
    DeviceInfoCache fresh;
    EXPECT_EQ(fresh.GetDeviceGeneration(), kDeviceIPhone4);
    // The log has not grown: the old cache did not ask again, and a recognised model writes no
    // line.
    EXPECT_EQ(log.Console(), "UNRECOGNIZED device generation: x86_64\n");
}

TEST(DeviceInfo, StringsComeFromTheHostAndAreKeptOnceNonEmpty)
{
    DeviceInfoCache cache;
    {
        // The model is left empty on purpose; the name, system name and version are not, so those
        // three can be kept.
        FakeDevice device({"iPod4,1", "", "Ada's iPod", "iPhone OS", "4.1"});
        EXPECT_EQ(cache.GetDeviceName(), "Ada's iPod");
        EXPECT_EQ(cache.GetSystemName(), "iPhone OS");
        EXPECT_EQ(cache.GetSystemVersion(), "4.1");
        EXPECT_EQ(cache.GetDeviceModel(), "");
    }
    FakeDevice later({"iPod4,1", "iPod touch", "renamed", "other", "9"});
    EXPECT_EQ(cache.GetDeviceName(), "Ada's iPod");
    EXPECT_EQ(cache.GetSystemVersion(), "4.1");
    EXPECT_EQ(cache.GetDeviceModel(), "iPod touch");  // an empty answer is asked for again
}

TEST(DeviceInfo, OperatingSystemAndFixedAnswers)
{
    FakeDevice device({"iPhone2,1", "iPhone", "Phone", "iPhone OS", "3.1.3"});
    EXPECT_EQ(GetOperatingSystem(), "iPhone OS 3.1.3");
    EXPECT_EQ(GetProcessorType(), "ARMv6");
    EXPECT_EQ(GetProcessorCount(), 1);
    EXPECT_EQ(GetSystemMemorySize(), 90);
    EXPECT_EQ(GetSystemLanguage(), 40);
}

TEST(DeviceInfo, UniqueIdentifierLivesInTheDocumentsFolder)
{
    TemporaryFolder folder;
    ScopedEnvironment home("TOLVU_HOME", folder.Path().c_str());
    DeviceInfoCache cache;
    const std::string id = cache.GetDeviceUniqueIdentifier();
    ASSERT_EQ(id.size(), 40u);
    std::string stored;
    ASSERT_TRUE(ReadFileBytes(folder / "Documents/DeviceIdentifier", stored));
    EXPECT_EQ(stored, id + "\n");
    std::string machineId;
    // Hosts without this file skip the check.
    if (ReadFileBytes("/etc/machine-id", machineId))
    {
        // A machine id is 32 hex digits, so the first 32 characters of the identifier would match
        // if it were copied in unchanged.
        EXPECT_EQ(machineId.find(id.substr(0, 32)), std::string::npos);
    }
    // A later run of the same installation answers the same.
    DeviceInfoCache nextRun;
    EXPECT_EQ(nextRun.GetDeviceUniqueIdentifier(), id);
}

TEST(DeviceInfo, ScreenCanDarkenFollowsTheIdleTimer)
{
    // The two flags are opposites: a screen that may not darken means a disabled idle timer. The
    // test ends with darkening allowed.
    SetScreenCanDarken(false);
    EXPECT_FALSE(GetScreenCanDarken());
    EXPECT_TRUE(HostIsIdleTimerDisabled());
    SetScreenCanDarken(true);
    EXPECT_TRUE(GetScreenCanDarken());
    EXPECT_FALSE(HostIsIdleTimerDisabled());
}

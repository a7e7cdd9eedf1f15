/*
 * Answers questions about the device, mostly from what the host reports. The free functions for
 * model, name and system go through one shared DeviceInfoCache, which hands out references to its
 * own strings; the free functions turn these into copies. The processor, memory and language
 * answers are constants, while the idle timer, screen size and layer name calls keep nothing here
 * and go straight to their owners.
 */
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Host/HostDevice.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Utilities/StringUtility.h"

int DeviceGenerationForModel(const std::string& hardwareModel)
{
    static const struct
    {
        const char* model;
        int generation;
    } kModels[] = {
        {"iPhone1,1", kDeviceIPhone},     {"iPhone1,2", kDeviceIPhone3G},   {"iPhone2,1", kDeviceIPhone3GS},
        {"iPhone3,1", kDeviceIPhone4},    {"iPod1,1", kDeviceIPodTouch1},   {"iPod2,1", kDeviceIPodTouch2},
        {"iPod3,1", kDeviceIPodTouch3},   {"iPod4,1", kDeviceIPodTouch4},   {"iPad1,1", kDeviceIPad},
    };
    // Whole strings are compared, so a variant needs its own row: "iPhone3,1" gives kDeviceIPhone4
    // (8), "iPhone3,2" gives kDeviceUnknown (0).
    for (const auto& entry : kModels)
        if (hardwareModel == entry.model)
            return entry.generation;
    return kDeviceUnknown;
}

int DeviceInfoCache::GetDeviceGeneration()
{
    // A separate flag is needed because kDeviceUnknown is a possible answer and cannot mark "not
    // asked yet".
    if (m_GenerationKnown)
        return m_Generation;
    m_GenerationKnown = true;
    const std::string model = HostGetDeviceDescription().hardwareModel;
    m_Generation = DeviceGenerationForModel(model);
    if (m_Generation == kDeviceUnknown)
        PlatformPrintf("UNRECOGNIZED device generation: %s\n", model.c_str());
    return m_Generation;
}

namespace
{
const std::string& Cached(std::string& slot, std::string (*fetch)())
{
    // Empty doubles as "not fetched", so no flag is kept per string. The returned reference points
    // into the cache itself.
    if (slot.empty())
        slot = fetch();
    return slot;
}
}

const std::string& DeviceInfoCache::GetDeviceModel()
{
    return Cached(m_Model, [] { return HostGetDeviceDescription().model; });
}

const std::string& DeviceInfoCache::GetDeviceUniqueIdentifier()
{
    return Cached(m_UniqueIdentifier, &HostGetDeviceUniqueIdentifier);
}

const std::string& DeviceInfoCache::GetSystemVersion()
{
    return Cached(m_SystemVersion, [] { return HostGetDeviceDescription().systemVersion; });
}

const std::string& DeviceInfoCache::GetSystemName()
{
    return Cached(m_SystemName, [] { return HostGetDeviceDescription().systemName; });
}

const std::string& DeviceInfoCache::GetDeviceName()
{
    return Cached(m_DeviceName, [] { return HostGetDeviceDescription().name; });
}

namespace
{
DeviceInfoCache& Cache()
{
    static DeviceInfoCache s_Cache;
    return s_Cache;
}
}

int GetDeviceGeneration() { return Cache().GetDeviceGeneration(); }
std::string GetDeviceModel() { return Cache().GetDeviceModel(); }
std::string GetDeviceUniqueIdentifier() { return Cache().GetDeviceUniqueIdentifier(); }
std::string GetSystemVersion() { return Cache().GetSystemVersion(); }
std::string GetSystemName() { return Cache().GetSystemName(); }
std::string GetDeviceName() { return Cache().GetDeviceName(); }

std::string GetOperatingSystem()
{
    return Format("%s %s", GetSystemName().c_str(), GetSystemVersion().c_str());
}

std::string GetProcessorType() { return "ARMv6"; }
int GetProcessorCount() { return 1; }
int GetSystemMemorySize() { return 90; }
int GetSystemLanguage() { return 40; }

void SetScreenCanDarken(bool canDarken)
{
    // The two settings are opposites: canDarken true means idle timer disabled false.
    HostSetIdleTimerDisabled(!canDarken);
}

bool GetScreenCanDarken()
{
    return !HostIsIdleTimerDisabled();
}

void SetScreenSize(int width, int height)
{
    // Without a screen manager the size is dropped, not kept for later.
    if (ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr())
        screen->SetScreenSides(width, height);
}

// A negative layer wraps to a large index, -1 to 4294967295, and so falls outside 0 to 31.
std::string GetLayerName(int layer) { return LayerToString(UInt32(layer)); }

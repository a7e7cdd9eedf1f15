#pragma once
#include <string>

// Device generations, decoded from the hardware model string.
enum DeviceGeneration
{
    kDeviceUnknown = 0,
    kDeviceIPhone = 1,
    kDeviceIPhone3G = 2,
    kDeviceIPhone3GS = 3,
    kDeviceIPodTouch1 = 4,
    kDeviceIPodTouch2 = 5,
    kDeviceIPodTouch3 = 6,
    kDeviceIPad = 7,
    kDeviceIPhone4 = 8,
    kDeviceIPodTouch4 = 9
};

// The generation of a hardware model string; kDeviceUnknown for any other.
int DeviceGenerationForModel(const std::string& hardwareModel);

// The answers about the device, each asked of the host once and kept. A string that the
// host answers empty is asked for again next time.
class DeviceInfoCache
{
public:
    // The first query prints "UNRECOGNIZED device generation: ..." for an unknown model;
    // the answer is kept whatever it is, so the query is never repeated.
    int GetDeviceGeneration();
    const std::string& GetDeviceModel();
    const std::string& GetDeviceUniqueIdentifier();
    const std::string& GetSystemVersion();
    const std::string& GetSystemName();
    const std::string& GetDeviceName();

private:
    int m_Generation = kDeviceUnknown;
    bool m_GenerationKnown = false;
    std::string m_Model;
    std::string m_UniqueIdentifier;
    std::string m_SystemVersion;
    std::string m_SystemName;
    std::string m_DeviceName;
};

int GetDeviceGeneration();
std::string GetDeviceModel();
std::string GetDeviceUniqueIdentifier();
std::string GetSystemVersion();
std::string GetSystemName();
std::string GetDeviceName();
// The system name, one space and the system version.
std::string GetOperatingSystem();
// The phone's fixed answers.
std::string GetProcessorType();
int GetProcessorCount();
int GetSystemMemorySize();
int GetSystemLanguage();

// False lets the idle timer dim the screen no more.
void SetScreenCanDarken(bool canDarken);
bool GetScreenCanDarken();

// The drawing surface's size, in either orientation: the screen manager's long side
// becomes the larger value and its short side the smaller.
void SetScreenSize(int width, int height);

// The name of layer n, for LayerMask.LayerToName: the tag manager's table for 0 to 31,
// empty for any other index (scripts pass theirs unchecked).
std::string GetLayerName(int layer);

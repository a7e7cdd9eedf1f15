#pragma once
#include <string>

// What the platform tells about the device. On this host: the machine architecture as
// the hardware model (the phone's "hw.machine"), "Linux host" as the model, the host
// name as the device name, and the kernel's name and release as the system. Tests and
// headless runs may replace the whole description.
struct HostDeviceDescription
{
    std::string hardwareModel;
    std::string model;
    std::string name;
    std::string systemName;
    std::string systemVersion;
};

HostDeviceDescription HostGetDeviceDescription();
// Replaces the answers of HostGetDeviceDescription; null returns to the real ones.
void HostOverrideDeviceDescription(const HostDeviceDescription* description);

// An identifier for this installation: 40 lowercase hex digits made from random bytes
// on first use and kept in "DeviceIdentifier" in the documents folder, so that it is
// stable across runs and never derived from the machine's own identity. Empty only when
// no random bytes could be had.
std::string HostGetDeviceUniqueIdentifier();

// The idle timer: while disabled the screen must not dim. A window back-end may follow
// changes through the observer.
bool HostIsIdleTimerDisabled();
void HostSetIdleTimerDisabled(bool disabled);
void HostSetIdleTimerObserver(void (*observer)(bool disabled));

// The device's orientation as its sensors report it, in the platform's numbering (0
// unknown, 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right, 5
// face up, 6 face down). A window back-end or a headless run feeds it; as on the phone
// it reads 0 while orientation notifications are not being generated.
void HostBeginGeneratingDeviceOrientationNotifications();
void HostEndGeneratingDeviceOrientationNotifications();
bool HostIsGeneratingDeviceOrientationNotifications();
int HostGetDeviceOrientation();
void HostSetDeviceOrientation(int orientation);

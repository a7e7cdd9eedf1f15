#pragma once
#include <cstdint>
#include <string>
#include <vector>

// 8-bit RGBA images, rows top first, for comparing rendered frames with reference PNGs.
struct RGBAImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

bool WriteRGBAPNG(const std::string& path, const RGBAImage& image, std::string& error);
bool ReadRGBAPNG(const std::string& path, RGBAImage& image, std::string& error);

// The bound framebuffer's pixels through the driver, turned top row first.
RGBAImage ReadFramebuffer(int width, int height);

// Compares with the reference in Tests/Fixtures/GfxDevice/<name>.png, every channel within
// tolerance; on a difference the frame is written beside the build for a look. With
// TOLVU_UPDATE_REFERENCES set the reference is written instead (then checked by eye).
// Empty when they match, else what differs.
std::string CompareWithReference(const std::string& name, const RGBAImage& image, int tolerance);

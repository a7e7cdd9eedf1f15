#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Frames as PNG files: 5-6-5 pixels widened to 8 bits a channel by repeating their top
// bits (so that the 5-6-5 value reads back exactly), with the significant-bits chunk
// saying 5, 6 and 5. Rows top first.
bool WriteRGB565PNG(const std::string& path, const std::vector<uint16_t>& pixels, int width, int height,
                    std::string& error);
// Reads an 8-bit RGB or RGBA PNG back as 5-6-5 pixels (the top bits of each channel).
bool ReadPNGAsRGB565(const std::string& path, std::vector<uint16_t>& pixels, int& width, int& height,
                     std::string& error);

// Reads the main surface and writes it; the reason in error when either fails.
bool CaptureMainSurface(const std::string& path, std::string& error);

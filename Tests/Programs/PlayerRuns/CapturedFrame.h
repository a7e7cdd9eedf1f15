#pragma once
// A player run's captured frame against its reference PNG: the comparison every headless
// rendering run makes, within one step of the 5-6-5 surface the player draws on.
#include "ReferenceImage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

const uint8_t* Pixel(const RGBAImage& image, int x, int y);

// A channel value in [0, 1] as the nearest level of a channel of that many bits.
inline int To565(double v, int bits)
{
    return int(std::lround(v * double((1 << bits) - 1)));
}

// Reads the capture and the reference (a path under Tests/Fixtures, "Camera/x.png"), both of
// width x height; with TOLVU_UPDATE_REFERENCES set the capture is written as the reference
// first (then checked by eye). Fails the calling test (wrap in ASSERT_NO_FATAL_FAILURE).
void LoadCaptureAndReference(const std::string& capture, const std::string& reference, int width, int height,
                             RGBAImage& frame, RGBAImage& referenceImage);

// Fails unless the pixel is within one 5-6-5 step of (r, g, b); what names it.
void ExpectColor(const RGBAImage& image, int x, int y, int r, int g, int b, const char* what);

// Pixels with a channel beyond one 5-6-5 step (8 red and blue, 4 green).
size_t CountBeyondOne565Step(const RGBAImage& a, const RGBAImage& b);

// Fails when more than 0.1% of the pixels are beyond one step, leaving the frame beside the
// build as <name>.actual.png for a look.
void ExpectMatchesReference(const RGBAImage& frame, const RGBAImage& reference, const std::string& name);

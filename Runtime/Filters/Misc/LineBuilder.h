#pragma once
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <cstdint>

// One vertex of a camera-facing strip: camera-space position, colour, texture coordinate.
struct StripVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(StripVertex) == 24, "strip vertices are 24 bytes");

// Position, colour and first texture coordinate.
constexpr uint32_t kStripChannelMask = 13;

// What BuildLineStrip reads and writes; the widths and colours are a line's stored
// "LineParameters", the rest is filled per draw.
struct StripBuildParameters
{
    DECLARE_SERIALIZE_NO_PPTR(LineParameters)

    StripVertex* outVertices = nullptr;
    MinMaxAABB* outBounds = nullptr;
    // Five colours blended along the strip, or none for the start and end colours.
    const ColorRGBA32* colorTable = nullptr;
    ColorRGBA32 startColor = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 endColor = ColorRGBA32(255, 255, 255, 255);
    Matrix4x4f cameraMatrix;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
};

template<class TransferFunction>
void StripBuildParameters::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(startWidth, "startWidth", kDebugPropertyMask);
    transfer.Transfer(endWidth, "endWidth", kDebugPropertyMask);
    transfer.Transfer(startColor, "m_StartColor", kDebugPropertyMask);
    transfer.Transfer(endColor, "m_EndColor", kDebugPropertyMask);
}

// Writes 2 x count vertices (count >= 2) pushed apart across the line as the camera sees it,
// and grows the bounds output by the points themselves (the width is not added).
void BuildLineStrip(const StripBuildParameters& parameters, const Vector3f* points, int count);
// The same, four points at a time, as every x86-64 processor can: BuildLineStrip takes eight
// at a time where the processor has AVX2, with the same bytes.
void BuildLineStripFourWide(const StripBuildParameters& parameters, const Vector3f* points, int count);

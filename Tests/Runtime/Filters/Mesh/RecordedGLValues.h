// GL enumerations as the recording GL table stores a call's arguments.
#pragma once

constexpr double kTriangles = 4;      // GL_TRIANGLES
constexpr double kTriangleStrip = 5;  // GL_TRIANGLE_STRIP
constexpr double kUnsignedShort = 0x1403;
constexpr double kNormalize = 0x0BA1;
constexpr double kRescaleNormal = 0x803A;

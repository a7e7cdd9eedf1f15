#pragma once
#include <cmath>
#include <limits>

// Scalar helpers shared by the vector, quaternion and matrix code.

inline constexpr float kPI = 3.14159265358979323846f;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
// A length below this counts as zero throughout the math code.
inline constexpr float kSmallLength = 1e-5f;

inline bool CompareApproximately(float a, float b, float epsilon = 1e-6f)
{
    return std::fabs(a - b) < epsilon;
}

inline float Deg2Rad(float degrees) { return degrees * (kPI / 180.0f); }
inline float Rad2Deg(float radians) { return radians * (180.0f / kPI); }

// Moves current toward target by at most maxDelta.
inline float MoveTowards(float current, float target, float maxDelta)
{
    float d = target - current;
    if (d > 0.0f)
        return current + (maxDelta < d ? maxDelta : d);
    return current - (maxDelta < -d ? maxDelta : -d);
}

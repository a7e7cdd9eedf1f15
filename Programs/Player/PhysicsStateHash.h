#pragma once
#include <cstdint>

// FNV-1a (64-bit) over every live rigid body in instance-ID order: its position, rotation,
// linear and angular velocity (the bits of each float), then its kinematic and sleeping flags
// (one byte each). Two runs that simulate alike give the same value. nonFinite counts the
// bodies with a coordinate that is not a finite number.
uint64_t HashPhysicsState(int& nonFinite);

#pragma once

// Improved gradient noise in two dimensions; roughly in [−1, 1], 0 at integer coordinates,
// and symmetric: the signs of x and y are ignored.
float PerlinNoise2D(float x, float y);

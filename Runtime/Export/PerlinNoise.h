#pragma once

// Improved gradient noise (the 2002 reference algorithm) in the plane z = 0, taken at |x| and
// |y|, so it is mirror-symmetric about both axes; 0 at every lattice point, about -0.7 to 0.7.
float PerlinNoise2D(float x, float y);

// (PerlinNoise2D + 0.69) / 1.483: about 0 to 1.
float PerlinNoiseNormalized(float x, float y);

#pragma once
// Smooth 3D value noise with octaves, the noise texture's own.
//
// Lattice value at the integer point (i, j, k) of octave o:
//   L(i, j, k, o) = 2 H / 2^32 - 1, in [-1, 1), where H is the 32-bit hash
//   mix(i * 0x8da6b343 + j * 0xd8163841 + k * 0xcb1ab31f + o * 0x165667b1) of the point's
//   coordinates taken modulo 2^32, and mix(h) is: h ^= h >> 16; h *= 0x7feb352d;
//   h ^= h >> 15; h *= 0x846ca68b; h ^= h >> 16 (all modulo 2^32).
// One octave, at p with integer part (i, j, k) and fraction (fx, fy, fz):
//   N_o(p) = the trilinear blend of the eight lattice values around p with the weights
//   fade(fx), fade(fy), fade(fz), fade(f) = f^3 (f (6 f - 15) + 10). N_o equals L at lattice
//   points, lies within [-1, 1] and is twice continuously differentiable.
// Octaves: F(p) = sum_{o < n} 0.5^o N_o(2^o p) / sum_{o < n} 0.5^o, within [-1, 1].

#include "host/opennurbs/ON_Point.h"

// The largest number of octaves; more are not accepted.
constexpr int RhRdkMaxNoiseOctaves = 16;

// F(p) with `octaves` in 1..RhRdkMaxNoiseOctaves into `value`. False (value unchanged) for
// another octave count or a point whose finest octave's coordinates are not finite or not
// below 2^52 in magnitude.
bool RhRdkValueNoise(const ON_3dPoint& p, int octaves, double& value);

/*
 * Computes layered value noise by hashing integer lattice points and blending the eight around the
 * sample. The entry function checks the point at its finest scale first, then runs the octaves
 * from coarse to fine, doubling the frequency and halving the weight each time. No state is kept
 * between calls, so equal arguments give equal results on any thread.
 */
#include "host/rdk/RdkValueNoise.h"

#include <cmath>
#include <cstdint>

namespace
{
std::uint32_t Mix(std::uint32_t h)
{
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

// L(i, j, k, o) in [-1, 1).
double Lattice(std::int64_t i, std::int64_t j, std::int64_t k, int octave)
{
  // Conversion to unsigned wraps modulo 2^32, so negative coordinates hash predictably: -1 becomes
  // 0xffffffff.
  const std::uint32_t h =
      Mix(static_cast<std::uint32_t>(i) * 0x8da6b343u + static_cast<std::uint32_t>(j) * 0xd8163841u +
          static_cast<std::uint32_t>(k) * 0xcb1ab31fu + static_cast<std::uint32_t>(octave) * 0x165667b1u);
  // H = 0 gives -1 and H = 2^31 gives 0.
  return 2.0 * h / 4294967296.0 - 1.0;
}

double Fade(double f)
{
  return f * f * f * (f * (6.0 * f - 15.0) + 10.0);
}

double Lerp(double a, double b, double t)
{
  return a + t * (b - a);
}

// N_o(p); the coordinates are finite and below 2^52 in magnitude.
double Octave(const ON_3dPoint& p, int octave)
{
  // Floor, not truncation, keeps fractions from going negative: -0.25 lies in cell -1 with
  // fraction 0.75.
  const double fl[3] = {std::floor(p.x), std::floor(p.y), std::floor(p.z)};
  const std::int64_t i = static_cast<std::int64_t>(fl[0]);
  const std::int64_t j = static_cast<std::int64_t>(fl[1]);
  const std::int64_t k = static_cast<std::int64_t>(fl[2]);
  const double wx = Fade(p.x - fl[0]);
  const double wy = Fade(p.y - fl[1]);
  const double wz = Fade(p.z - fl[2]);
  double face[2];
  for (int dz = 0; dz < 2; dz++)
  {
    const double lower = Lerp(Lattice(i, j, k + dz, octave), Lattice(i + 1, j, k + dz, octave), wx);
    const double upper = Lerp(Lattice(i, j + 1, k + dz, octave), Lattice(i + 1, j + 1, k + dz, octave), wx);
    face[dz] = Lerp(lower, upper, wy);
  }
  return Lerp(face[0], face[1], wz);
}

bool IsLatticeSafe(double x)
{
  return std::fabs(x) < 4503599627370496.0;
} // 2^52; false for NaN
} // namespace

bool RhRdkValueNoise(const ON_3dPoint& p, int octaves, double& value)
{
  if (octaves < 1 || octaves > RhRdkMaxNoiseOctaves) return false;
  const double finest = std::ldexp(1.0, octaves - 1);
  // The finest octave has the largest coordinates, so passing here covers the coarser ones.
  if (!IsLatticeSafe(p.x * finest) || !IsLatticeSafe(p.y * finest) || !IsLatticeSafe(p.z * finest))
    return false;
  double sum = 0.0;
  double weights = 0.0;
  for (int o = 0; o < octaves; o++)
  {
    const double frequency = std::ldexp(1.0, o);
    const double weight = std::ldexp(1.0, -o);
    sum += weight * Octave(ON_3dPoint(p.x * frequency, p.y * frequency, p.z * frequency), o);
    weights += weight;
  }
  // Three octaves weigh 1 + 0.5 + 0.25 = 1.75; dividing by that restores the range.
  value = sum / weights;
  return true;
}

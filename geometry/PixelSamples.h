#pragma once
// The sample points of a pixel, in texture space, for the bake and the normal map under
// a CRhinoImageOptions: pixel (x, y) of a W x H image has its sample point at its corner
// (x/W, y/H) or its centre ((x + 1/2)/W, (y + 1/2)/H), and N x N samples sit at the
// centres of the N x N cells of a pixel-sized square centred on that point. Offsets and
// products are single precision, as the plain loop samples: one sample at the corner is
// exactly (x * (1/W), y * (1/H)).
// Colour bakes average a pixel's samples in linear light (host/rhino/RhinoSrgb.h).

#include "host/rhino/RhinoImageOptions.h"

#include <vector>

class CPixelSamples
{
public:
  CPixelSamples(const CRhinoImageOptions& options, int width, int height)
      : m_du(1.0f / static_cast<float>(width)), m_dv(1.0f / static_cast<float>(height))
  {
    const int n = options.m_samples;
    const float base = options.m_bSampleAtCentre ? 0.5f : 0.0f;
    for (int i = 0; i < n; i++)
      m_offsets.push_back(base + (static_cast<float>(i) + 0.5f) / static_cast<float>(n) - 0.5f);
  }

  // Samples per side (N); Count() = N * N.
  int PerSide() const { return static_cast<int>(m_offsets.size()); }
  int Count() const { return PerSide() * PerSide(); }
  // Sample k (0 <= k < Count(), along u first) of pixel (x, y).
  float U(int x, int k) const { return (static_cast<float>(x) + m_offsets[k % PerSide()]) * m_du; }
  float V(int y, int k) const { return (static_cast<float>(y) + m_offsets[k / PerSide()]) * m_dv; }

private:
  float m_du;                   // 1 / W
  float m_dv;                   // 1 / H
  std::vector<float> m_offsets; // per side, in pixels from the pixel's corner
};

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
      : m_per_side(options.m_samples), m_du(1.0f / static_cast<float>(width)),
        m_dv(1.0f / static_cast<float>(height))
  {
    const float base = options.m_bSampleAtCentre ? 0.5f : 0.0f;
    for (int j = 0; j < m_per_side; j++)
      for (int i = 0; i < m_per_side; i++)
      {
        m_u_offsets.push_back(Offset(base, i));
        m_v_offsets.push_back(Offset(base, j));
      }
  }

  // Samples per side (N); Count() = N * N.
  int PerSide() const { return m_per_side; }
  int Count() const { return m_per_side * m_per_side; }
  // Sample k (0 <= k < Count(), along u first) of pixel (x, y).
  float U(int x, int k) const { return (static_cast<float>(x) + m_u_offsets[k]) * m_du; }
  float V(int y, int k) const { return (static_cast<float>(y) + m_v_offsets[k]) * m_dv; }

private:
  // Cell i's centre, in pixels from the pixel's corner.
  float Offset(float base, int i) const
  {
    return base + (static_cast<float>(i) + 0.5f) / static_cast<float>(m_per_side) - 0.5f;
  }

  int m_per_side;
  float m_du;                     // 1 / W
  float m_dv;                     // 1 / H
  std::vector<float> m_u_offsets; // per sample, in pixels from the pixel's corner
  std::vector<float> m_v_offsets; //
};

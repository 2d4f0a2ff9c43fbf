#pragma once
// The transfer's ray options as text, as the TransferTextures command asks them (its
// options Front, Rear, NormalY, Rays, AoDistance) and the Python module hands them on: read
// once, here, with one set of checks and messages.

#include "transfer/TransferBaker.h"

#include <string>

struct CTransferOptionTexts
{
  std::string m_front = "auto";  // a distance of 0 or more in model units, or auto
  std::string m_rear = "auto";   // the same
  std::string m_normal_y = "up"; // up (OpenGL) or down (DirectX)
  std::string m_rays = std::to_string(kDefaultOcclusionRays); // 1 to kMaxOcclusionRays
  std::string m_ao_distance = "auto";                         // a distance of 0 or more, or auto
};

// The texts into the matching fields of `options` (others untouched). False with the
// reason for the first bad value ("bad Rays 0: expected a whole number from 1 to 4096").
bool ReadTransferOptionTexts(const CTransferOptionTexts& texts, CTransferOptions& options,
                             std::string& reason);

#pragma once
// An image read once and sampled many times, for image textures and decals. Image
// coordinates (s, t) run over [0, 1] from the image's bottom-left corner (s across, t up),
// as texture coordinates do: pixel (x, y) of a W x H image covers [x/W, (x+1)/W) x
// [y/H, (y+1)/H).

#include "host/opennurbs/ON_wString.h"
#include "host/rdk/CRhRdkColor.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoUdimImages.h"

#include <memory>
#include <string>

// The filter names documents and listings use, by filter_mode.
inline constexpr const char* RhRdkFilterNames[] = {"nearest", "bilinear"};

class CRhRdkImageSampler
{
public:
  enum filter_mode : int
  {
    nearest = 0,  // the pixel that covers the point
    bilinear = 1, // the four nearest pixel centres, weighted by distance
  };
  enum wrap_mode : int
  {
    repeat = 0, // s and t wrap into [0, 1): the image tiles the plane
    clamp = 1,  // s and t outside [0, 1] take the edge pixels
  };

  // Reads `path` (CRhinoDib::ReadFromFile), or the tiles of the UDIM image set it names
  // (host/rhino/CRhinoUdimImages.h). False, leaving the sampler empty, when the file is
  // missing or not a readable image (a set: when none of its tiles' is); the reason is in
  // LastError() and is sent to the command history as a warning (CRhinoApp::Warning: once
  // per file and reason per run).
  bool Load(const ON_wString& path);
  bool IsLoaded() const { return !m_dib.IsEmpty() || m_set; }
  const std::string& LastError() const { return m_error.empty() ? m_dib.LastError() : m_error; }

  // The colour at (s, t), alpha 1. False, `colour` unchanged, when nothing is loaded or s
  // or t is not a finite number. `filter` other than bilinear samples nearest. A set samples
  // the tile that holds (s, t) at the point moved into it, clamped to its edges whatever
  // `wrap` says; false where it has no image.
  bool Sample(double s, double t, int filter, wrap_mode wrap, CRhRdkColor& colour) const;
  // The same for an image held elsewhere (an image texture of a material); `image` must
  // not be empty.
  static bool Sample(const CRhinoUiDib& image, double s, double t, int filter, wrap_mode wrap,
                     CRhRdkColor& colour);

private:
  CRhinoDib m_dib;
  std::unique_ptr<CRhinoUdimImages> m_set; // or a set's tiles
  std::string m_error;                     // why a set was not loaded
};

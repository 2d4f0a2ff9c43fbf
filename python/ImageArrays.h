#pragma once
// Images as numpy arrays (H, W, 3), top row first, as image files hold them.

#include <pybind11/numpy.h>

#include <string>

class CRhinoDib;

// The image file that a command wrote at `path`, decoded: float32 linear values for OpenEXR
// (.exr), uint16 for a 16-bit PNG, else uint8 (the host's decoder). velmora.Error with the
// reason when it cannot be read.
pybind11::array ReadImageFileArray(const std::string& path);

// An 8-bit bitmap's pixels as uint8.
pybind11::array DibArray(const CRhinoDib& dib);

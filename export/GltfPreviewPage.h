#pragma once
// A preview page of an exported model: one self-contained HTML file that shows the model
// with three.js (its GLTFLoader and OrbitControls), lit as the host's display lights (a head
// light with a fifth of ambient, colours without gamma, texels filtered as the sampler says
// (trilinear where minified, as the display filters by default), the display's grey
// background), from the camera of the host's view. The .glb and the three.js modules are
// inlined in the page as data, because a browser refuses module scripts and fetches from a
// page opened as a file; the page needs no network and no server.

#include "host/opennurbs/ON_Point.h"

#include <string>
#include <vector>

// The camera in glTF's frame (y up, metres); the angle is the full angle of view across the
// picture's smaller side, in degrees.
struct CPreviewCamera
{
  ON_3dPoint m_location;
  ON_3dPoint m_target;
  ON_3dVector m_up;
  double m_lens_angle = 40.0;
};

// The folder of the npm package `three` that the page's modules are read from:
// $VELMORA_THREE_DIR, else the project's node_modules/three.
std::string PreviewThreeFolder();

// Writes the page for the .glb bytes `glb` to `path` atomically. False with one line in
// `error` when three.js cannot be read (the line says how to install it) or the page cannot
// be written.
bool WriteGltfPreviewPage(const std::string& path, const std::vector<unsigned char>& glb,
                          const CPreviewCamera& camera, std::string& error);

#pragma once
// A preview page of an exported model: one self-contained HTML file that shows the model
// with three.js (its GLTFLoader and OrbitControls), lit as the host's display lights (a head
// light with a fifth of ambient, colours without gamma, texels filtered as the sampler says
// (trilinear where minified, as the display filters by default), the display's grey
// background), from the camera of the host's view. The .glb and the three.js modules are
// inlined in the page as data, because a browser refuses module scripts and fetches from a
// page opened as a file; the page needs no network and no server. The page sets its title to
// "ready" once the model is drawn, or to "failed: REASON".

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

// The page's script and the three.js modules it needs, ready to inline: every file of the
// package that the script's imports reach (`three`, `three/addons/...` and the paths
// relative to each module), found by following the imports, each under one bare name that
// the script and the modules are rewritten to import it by, so that the page does not
// depend on how three.js splits itself into files.
struct CPreviewModules
{
  std::string m_import_map; // JSON of the page's import map: each name to a data: URL
  std::string m_script;     // the page's module script, its imports rewritten
};

// Reads the modules from PreviewThreeFolder(). False with one line in `error` (naming the
// page `page_path`) when a module is missing (the line says how to install three.js, and
// the variable that sets its folder) or imports something that is not a file of the package.
bool ReadPreviewModules(const std::string& page_path, CPreviewModules& modules, std::string& error);

// Writes the page for the .glb bytes `glb` to `path` atomically. False with one line in
// `error` when the page cannot be written.
bool WriteGltfPreviewPage(const std::string& path, const CPreviewModules& modules,
                          const std::vector<unsigned char>& glb, const CPreviewCamera& camera,
                          std::string& error);

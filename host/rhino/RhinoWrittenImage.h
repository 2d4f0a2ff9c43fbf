#pragma once
// What a command tells the host about one image file it wrote, for a front that reports
// runs as records (the program's --json and its set summary). Told once per file, after the
// file is in place.

#include <cstdint>
#include <string>

struct CRhinoWrittenImage
{
  std::string m_path;   // UTF-8, as the command was given it (a template's expansion)
  std::string m_object; // the object's name, or its id when it has none
  std::string m_map;    // what the image holds: "diffuse", "normal", or a transfer map's name
  int m_tile = 0;       // the texture tile, 1001 to 1100; 0: the bake has no tiles
  int m_width = 0;      // pixels
  int m_height = 0;
  int m_bits = 8;              // per channel of the file (16 for a half-float .exr)
  std::int64_t m_covered = -1; // pixels the object's texture space covers; -1 not counted
  std::int64_t m_hit = -1;     // of those, pixels whose rays hit a source (transfers); -1 none
  double m_seconds = -1.0;     // the image's work, write included; -1 not measured
};

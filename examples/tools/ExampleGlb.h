#pragma once
// The example mesh file examples/meshes/crate.glb, made here (MakeExampleGlb.cpp writes it; the
// tests make it too): a y-up glTF 2.0 binary in metres of two nodes, each with a material of
// its own:
//   "Crate"  a 1 m box's four sides and bottom, lifted 0.5 m (its node's translation), each face
//            one fifth of texture space across u; material "Wood": base colour texture planks
//            (128 x 128 PNG inside the file, bilinear) and a tangent-space normal map of
//            their grooves (128 x 128 PNG inside the file);
//   "Lid"    the top, a child node of "Crate" raised 0.5 m above its centre, texture space
//            [0,1]^2; material "Lid": base colour factor (0.5, 0.25, 0.1) in linear light, opaque
//            (or `lid_alpha` blended, below 1).

#include "host/rhino/PngEncoder.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline std::vector<unsigned char> MakeExampleGlb(double lid_alpha = 1.0)
{
  using json = nlohmann::json;
  std::vector<unsigned char> bin;
  json doc = {{"asset", {{"version", "2.0"}, {"generator", "velmora examples/tools/MakeExampleGlb"}}}};
  const auto view = [&](const void* data, std::size_t bytes)
  {
    while (bin.size() % 4)
      bin.push_back(0);
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes}});
    const auto* p = static_cast<const unsigned char*>(data);
    bin.insert(bin.end(), p, p + bytes);
    return int(doc["bufferViews"].size() - 1);
  };
  const auto accessor = [&](const std::vector<float>& v, const char* type, int components)
  {
    json a = {{"bufferView", view(v.data(), v.size() * 4)},
              {"componentType", 5126},
              {"type", type},
              {"count", v.size() / std::size_t(components)}};
    if (components == 3)
    {
      std::vector<float> lo(3, 1e30f), hi(3, -1e30f);
      for (std::size_t i = 0; i < v.size(); i++)
      {
        lo[i % 3] = std::fmin(lo[i % 3], v[i]);
        hi[i % 3] = std::fmax(hi[i % 3], v[i]);
      }
      a["min"] = lo;
      a["max"] = hi;
    }
    doc["accessors"].push_back(a);
    return int(doc["accessors"].size() - 1);
  };
  const auto image = [&](int size, auto colour)
  {
    std::vector<unsigned char> rgb(std::size_t(size) * size * 3), png;
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++)
        colour(x, y, &rgb[(std::size_t(y) * size + x) * 3]);
    RhinoEncodePng(rgb.data(), std::size_t(size) * 3, size, size, png);
    doc["images"].push_back({{"bufferView", view(png.data(), png.size())}, {"mimeType", "image/png"}});
    return int(doc["images"].size() - 1);
  };

  // A mesh of quads: corners counter-clockwise seen from outside, y up, UVs with v down (glTF's).
  struct CQuad
  {
    float p[4][3];
    float n[3];
    float u0, u1;
  };
  const auto mesh = [&](const std::vector<CQuad>& quads, int material)
  {
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint16_t> indices;
    for (const CQuad& q : quads)
    {
      const auto base = std::uint16_t(positions.size() / 3);
      const float uv[4][2] = {{q.u0, 1}, {q.u1, 1}, {q.u1, 0}, {q.u0, 0}};
      for (int k = 0; k < 4; k++)
      {
        positions.insert(positions.end(), q.p[k], q.p[k] + 3);
        normals.insert(normals.end(), q.n, q.n + 3);
        uvs.insert(uvs.end(), {uv[k][0], 1.0f - uv[k][1]});
      }
      for (int k : {0, 1, 2, 0, 2, 3})
        indices.push_back(std::uint16_t(base + k));
    }
    const int p = accessor(positions, "VEC3", 3), n = accessor(normals, "VEC3", 3),
              t = accessor(uvs, "VEC2", 2);
    doc["accessors"].push_back({{"bufferView", view(indices.data(), indices.size() * 2)},
                                {"componentType", 5123},
                                {"type", "SCALAR"},
                                {"count", indices.size()}});
    const int i = int(doc["accessors"].size() - 1);
    doc["meshes"].push_back({{"primitives",
                              {{{"attributes", {{"POSITION", p}, {"NORMAL", n}, {"TEXCOORD_0", t}}},
                                {"indices", i},
                                {"material", material}}}}});
    return int(doc["meshes"].size() - 1);
  };

  // Planks: warm brown bands along v with darker grooves; the normal map tilts at the grooves.
  const int planks = image(128,
                           [](int x, int y, unsigned char* c)
                           {
                             const bool groove = x % 8 < 2;
                             const double grain = 0.85 + 0.15 * std::sin(y * 0.7 + x * 0.2);
                             c[0] = (unsigned char)((groove ? 70 : 170) * grain);
                             c[1] = (unsigned char)((groove ? 40 : 110) * grain);
                             c[2] = (unsigned char)((groove ? 20 : 60) * grain);
                           });
  const int grooves = image(128,
                            [](int x, int, unsigned char* c)
                            {
                              const int k = x % 8;
                              c[0] = k == 0 ? 90 : k == 1 ? 165 : 128; // -x then +x across the groove
                              c[1] = 128;
                              c[2] = k < 2 ? 235 : 255;
                            });
  doc["samplers"] = {{{"magFilter", 9729}, {"minFilter", 9987}}};
  doc["textures"] = {{{"source", planks}, {"sampler", 0}}, {{"source", grooves}, {"sampler", 0}}};
  doc["materials"] = {
      {{"name", "Wood"},
       {"pbrMetallicRoughness",
        {{"baseColorFactor", {1, 1, 1, 1}}, {"baseColorTexture", {{"index", 0}}}, {"metallicFactor", 0}}},
       {"normalTexture", {{"index", 1}}}},
      {{"name", "Lid"},
       {"pbrMetallicRoughness", {{"baseColorFactor", {0.5, 0.25, 0.1, lid_alpha}}, {"metallicFactor", 0}}},
       {"alphaMode", lid_alpha < 1 ? "BLEND" : "OPAQUE"}}};

  // The box about its centre, y up: sides (-z, +x, +z, -x) and bottom; the lid on its own.
  const float h = 0.5f;
  const int sides = mesh({{{{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}, {0, 0, 1}, 0.0f, 0.2f},
                          {{{h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}}, {1, 0, 0}, 0.2f, 0.4f},
                          {{{h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}}, {0, 0, -1}, 0.4f, 0.6f},
                          {{{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}, {-1, 0, 0}, 0.6f, 0.8f},
                          {{{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}, {0, -1, 0}, 0.8f, 1.0f}},
                         0);
  const int lid = mesh({{{{-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h}}, {0, 1, 0}, 0.0f, 1.0f}}, 1);
  doc["nodes"] = {{{"name", "Crate"}, {"mesh", sides}, {"translation", {0, 0.5, 0}}, {"children", {1}}},
                  {{"name", "Lid"}, {"mesh", lid}, {"translation", {0, 0.5, 0}}}};
  doc["scenes"] = {{{"nodes", {0}}}};
  doc["scene"] = 0;
  while (bin.size() % 4)
    bin.push_back(0);
  doc["buffers"] = {{{"byteLength", bin.size()}}};

  std::string text = doc.dump();
  while (text.size() % 4)
    text += ' ';
  std::vector<unsigned char> out;
  const auto word = [&](std::uint32_t w)
  {
    for (int k = 0; k < 4; k++)
      out.push_back((unsigned char)(w >> (8 * k)));
  };
  word(0x46546C67); // "glTF"
  word(2);
  word(std::uint32_t(12 + 8 + text.size() + 8 + bin.size()));
  word(std::uint32_t(text.size()));
  word(0x4E4F534A); // "JSON"
  out.insert(out.end(), text.begin(), text.end());
  word(std::uint32_t(bin.size()));
  word(0x004E4942); // "BIN"
  out.insert(out.end(), bin.begin(), bin.end());
  return out;
}

#pragma once
// CTransferBaker: bakes what source objects show onto the texture space of a target object
// by casting rays. Pixel (x, y) of the W x H image samples the target's texture space as
// the other bakers do (geometry/PixelSamples.h: the corner (x/W, y/H) by default, or N x N
// samples around the corner or the centre); where a target triangle covers a sample, a ray
// starts at the target point moved `front` along the interpolated normal (or at the cage
// object's point) and runs back through the surface up to `front + rear`; the closest source
// hit gives the sample's value, and the pixel is the mean of its samples that hit (colours in
// linear light, normals renormalised). Pixels without a hit are uncovered: the flat normal
// (0.5, 0.5, 1) for tangent-space normal maps, mid grey for object-space ones, black
// otherwise. Target geometry is its default meshes (the texture space the
// bakers use), source geometry their render meshes, all in world coordinates.
//
// Points that are not finite, or beyond kTransferMaxCoordinate (transfer/TransferScene.h),
// and the faces that use them (on the target, the cage or a source) are left out, with a
// warning per object that counts them. Every distance a ray runs (front, rear, the cage's
// distance to the target, the occlusion rays') is held to kMaxDistanceInSizes times the
// diagonal of the bounding box of the target's and the sources' points.
//
// Made on the stack for one Bake or BakeMaps; single-threaded (Embree builds its scene with its own
// threads unless the device configuration says otherwise).

#include "host/rhino/RhinoImageOptions.h"
#include "transfer/TransferMaps.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CRhinoDib;
class CRhinoFloatImage;
class CRhinoObject;
class CTransferScene;
struct CIdColours;
struct CTransferPrepared;

// How far a ray may run, in diagonals of the box of the target and the sources.
constexpr double kMaxDistanceInSizes = 1000.0;
// Ambient-occlusion rays per sample: the default and the most.
constexpr int kDefaultOcclusionRays = 64;
constexpr int kMaxOcclusionRays = 4096;

// What one colour of the id map stands for.
enum class ETransferId
{
  object,   // each source object, by its name (its id where it has none)
  material, // each source's material, by its name
  shell,    // each UV shell of each source mesh
  mesh,     // each render mesh of each source object
};

struct CTransferOptions
{
  ETransferMap m_map = ETransferMap::normal_tangent;
  // The cage in model units; a negative value is 2 % of the target's bounding-box diagonal.
  double m_front = -1.0;
  double m_rear = -1.0;
  bool m_bGreenDown = false;          // normal-tangent: DirectX convention (-Y), green flipped
  int m_rays = kDefaultOcclusionRays; // secondary rays per hit (occlusion, bent normals, thickness), 1 to
                                      // kMaxOcclusionRays
  // How far an occlusion ray looks, model units; negative: the target's bounding-box diagonal.
  double m_ao_distance = -1.0;
  // position: the coordinates as they are (for float images) rather than 0 .. 1 over the box
  // of the target and the sources, per axis (an axis the box is flat along reads 0.5).
  bool m_bPositionRaw = false;
  ETransferId m_id = ETransferId::object; // id: what a colour stands for
  // Without sources, the target's own flat face normals rather than its smooth ones.
  bool m_bFlatOwnNormals = false;
  // Ambient occlusion and bent normals: rays spread evenly over the hemisphere, each counting
  // alike, rather than cosine-weighted.
  bool m_bUniformAo = false;
  // thickness: how far its rays look, model units; negative: half the target's bounding-box
  // diagonal. A ray that meets nothing within it counts as that far.
  double m_max_distance = -1.0;
  bool m_bBentObject = false; // bent-normal: object space rather than the target's tangent space
  // The cage's rays pass through source faces they meet from behind (whose normal, by the
  // order of their corners, points along the ray); the secondary rays still meet them.
  bool m_bIgnoreBackfaces = false;
  // The offset cage's ray direction, 0 .. 1: 0 the smooth interpolated normal, 1 the target
  // face's flat normal, a blend between; the ray still passes through the target point. A
  // cage object gives its own directions.
  double m_skew = 0.0;
  // A greyscale image over the target's texture space whose red channel (0 .. 1, the nearest
  // pixel to each sample's texture point, v = 0 at the bottom) gives the skew in place of
  // m_skew; empty: m_skew everywhere. An image that cannot be read fails the bake.
  std::string m_skew_map;
  // Sampling and edge padding (geometry/EdgePadding.h: pixels without a hit within that many
  // pixels of one with a hit take its value); bits, dither and seams are not the bake's.
  CRhinoImageOptions m_image;
  std::string m_device_config; // Embree's device configuration; empty: its defaults
};

struct CTransferResult
{
  bool m_bDone = false;
  std::string m_error;        // one line, when not done
  long long m_covered = 0;    // pixels a target triangle covers
  long long m_hit = 0;        // of those, pixels whose ray hit a source
  double m_scene_seconds = 0; // building the ray-casting scene
  double m_seconds = 0;       // the whole bake
};

class CTransferBaker
{
public:
  // All objects borrowed and only read; `cage` may be null (the offset cage), else its
  // default meshes must have the target's topology (same meshes, vertices and faces).
  // Without sources the target is its own: each sample's ray hits the target where it starts,
  // so normal-object and normal-world are the target's own smooth (or flat, by the options)
  // normals, normal-tangent those in its tangent frame ((128, 128, 255) where smooth),
  // position its points and opacity its coverage; a map that needs sources fails.
  CTransferBaker(int width, int height, const CRhinoObject* target, std::vector<const CRhinoObject*> sources,
                 const CRhinoObject* cage, CTransferOptions options);

  // Makes `bitmap` W x H and draws the map into it, with the host's progress meter (one
  // step per row). `unquantised` (may be null) is made W x H too and given each pixel's value
  // before rounding (sRGB-encoded colours, encoded normals, occlusion and height as they are;
  // written as 32-bit floats to EXR), padded alike. Not done, with the reason, when the size is below 1, the
  // target has no default mesh or a mesh without texture coordinates (surface parameters), no source has a
  // render mesh, the cage's topology differs, a distance is NaN or beyond the bound above (the cage's too),
  // or the scene cannot be built; the bitmap is then left as it came, and nothing was cast.
  CTransferResult Bake(CRhinoDib& bitmap, CRhinoFloatImage* unquantised = nullptr) const;

  // Called with each map of BakeMaps as it is done (its image, and its unquantised values
  // when asked for, else null); false stops the bake.
  using CMapDone = std::function<bool(ETransferMap map, const CTransferResult& result, CRhinoDib& bitmap,
                                      CRhinoFloatImage* unquantised)>;
  // Bakes each of `maps` (the options' map is not used) as Bake would bake it alone, byte for
  // byte, reading the objects and building the scene once for all. A failure before the
  // first map is returned without a call; a map that fails is passed to `done` and ends the
  // bake. Returns the last map's result; each result's m_seconds is that map's own time (the
  // first's with the shared preparation, m_scene_seconds too).
  CTransferResult BakeMaps(std::span<const ETransferMap> maps, bool bUnquantised, const CMapDone& done) const;

  // The colour the id map gives `name` (UTF-8): the bytes of its 32-bit FNV-1a hash, spread by
  // MurmurHash3's finaliser, red from the lowest; the same in every run. Each channel 0 .. 1
  // in steps of 1/255, so that it quantises to itself.
  static void IdColour(std::string_view name, float colour[3]);

  // Objects (borrowed, none null) that the ambient-occlusion and bent-normal rays also meet,
  // beside the sources; the other maps' rays see the sources alone. None by default.
  void SetOccluders(std::vector<const CRhinoObject*> occluders) { m_occluders = std::move(occluders); }

  // The cage distances Bake uses: the options', or 2 % of `diagonal` each.
  static double CageDistance(double option, double diagonal)
  {
    return option < 0.0 ? 0.02 * diagonal : option;
  }

private:
  std::optional<std::string> Prepare(CTransferPrepared& prepared) const;
  CTransferResult BakeMap(const CTransferPrepared& prepared, ETransferMap map, CRhinoDib& bitmap,
                          CRhinoFloatImage* unquantised) const;
  // The id map's colours for each mesh of `scene` (of these sources), by the options' kind.
  void IdColoursOf(const CTransferScene& scene, CIdColours& ids) const;

  int m_width;
  int m_height;
  const CRhinoObject* m_target;
  std::vector<const CRhinoObject*> m_sources;
  const CRhinoObject* m_cage;
  std::vector<const CRhinoObject*> m_occluders;
  CTransferOptions m_options;
};

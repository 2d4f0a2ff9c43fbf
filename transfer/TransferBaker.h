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
// Two maps are not one ray's value: curvature-from-normal is a pass over the tangent-space
// normal map the same bake casts (transfer/NormalCurvature.h), and uv-layout draws the target's
// texture-space edges (transfer/UvLayout.h) without a ray, so needs no source.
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
struct CTransferMapImage;
struct CTransferPrepared;

// How far a ray may run, in diagonals of the box of the target and the sources.
constexpr double kMaxDistanceInSizes = 1000.0;
// Ambient-occlusion rays per sample: the default and the most.
constexpr int kDefaultOcclusionRays = 64;
constexpr int kMaxOcclusionRays = 4096;
// The widest uv-layout line, pixels.
constexpr int kMaxLineWidth = 64;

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
  // pixels of one with a hit take its value), the dither of the 8-bit image when the bake keeps
  // unquantised values (geometry/BakeFinish.h), and the UDIM tile the image shows (m_tile: the
  // target's faces searched over that tile's square, moved onto [0,1]^2); bits, seams and the
  // tile lists are not the bake's (the command loops over the tiles).
  CRhinoImageOptions m_image;
  // curvature: how strongly it shows (geometry/MeshCurvature.h's CurvatureGrey), above 0.
  double m_curvature_scale = 1.0;
  int m_line_width = 1; // uv-layout: the lines' width in pixels, 1 to kMaxLineWidth
  // uv-layout: its file shows the lines over nothing (8-bit RGBA PNG, or SVG without a
  // background) instead of black; the bitmap is black beneath them either way.
  bool m_bTransparentLayout = false;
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
  // render mesh (for a map that reads them), the curvature scale is not above 0, the cage's topology differs,
  // a distance is NaN or beyond the bound above (the cage's too), or the scene cannot be built; the bitmap is
  // then left as it came, and nothing was cast.
  CTransferResult Bake(CRhinoDib& bitmap, CRhinoFloatImage* unquantised = nullptr) const;

  // Called with each map of BakeMaps as it is done (its image, and its unquantised values
  // when asked for, else null); false stops the bake.
  using CMapDone = std::function<bool(ETransferMap map, const CTransferResult& result, CRhinoDib& bitmap,
                                      CRhinoFloatImage* unquantised)>;
  // Bakes each of `maps` (the options' map is not used) as Bake would bake it alone, byte for
  // byte, reading the objects, building the scene, walking the texels and casting the
  // primary rays once for all: every map's value comes from the same hits. A failure before
  // the first map is returned without a call; the maps before one that fails (its occlusion
  // distance, its image) are baked together and passed to `done` in order, then the failed
  // one, which ends the bake. All the pass's images are held until `done` has seen them.
  // Returns the last map's result; the first's m_seconds holds the shared preparation and
  // pass (m_scene_seconds too), the others' only their own finishing.
  CTransferResult BakeMaps(std::span<const ETransferMap> maps, bool bUnquantised, const CMapDone& done) const;

  // The colour the id map gives `name` (UTF-8): the bytes of its 32-bit FNV-1a hash, spread by
  // MurmurHash3's finaliser, red from the lowest; the same in every run. Each channel 0 .. 1
  // in steps of 1/255, so that it quantises to itself.
  static void IdColour(std::string_view name, float colour[3]);

  // A UDIM tile of BakeTiles: its number (1001..1100) and its image's size (at least 1 x 1).
  struct CTransferTile
  {
    int m_tile;
    int m_width;
    int m_height;
  };
  // CMapDone with the tile the image shows.
  using CTileMapDone = std::function<bool(int tile, ETransferMap map, const CTransferResult& result,
                                          CRhinoDib& bitmap, CRhinoFloatImage* unquantised)>;
  // Each of `maps` for each of `tiles` in turn, each image as Bake would bake it alone with the
  // options' m_tile set to that tile and the tile's size, byte for byte; the objects are read,
  // the target's frames made and the scene built once for all, and only the target's face
  // search is made again for each tile. Failures and results as BakeMaps'.
  CTransferResult BakeTiles(std::span<const CTransferTile> tiles, std::span<const ETransferMap> maps,
                            bool bUnquantised, const CTileMapDone& done) const;

  // Objects (borrowed, none null) that the ambient-occlusion and bent-normal rays also meet,
  // beside the sources; the other maps' rays see the sources alone. None by default.
  void SetOccluders(std::vector<const CRhinoObject*> occluders) { m_occluders = std::move(occluders); }

  // The cage distances Bake uses: the options', or 2 % of `diagonal` each.
  static double CageDistance(double option, double diagonal)
  {
    return option < 0.0 ? 0.02 * diagonal : option;
  }

private:
  // `bSources`: whether a source with a render mesh is needed.
  std::optional<std::string> Prepare(CTransferPrepared& prepared, bool bSources) const;
  // Bakes `maps` at width x height over `tile`'s square (0: [0,1]^2) from `prepared`, its grids
  // made for that tile, as BakeMaps does after its preparation (`prepare_seconds` added to the
  // first map's time); false when `done` stopped the bake or a map failed.
  bool BakePrepared(const CTransferPrepared& prepared, std::span<const ETransferMap> maps, int width,
                    int height, int tile, bool bUnquantised, double prepare_seconds, const CMapDone& done,
                    CTransferResult& result) const;
  // One pass of the texel walk and the primary rays for every map of `images` (made width x
  // height, none whose rays cannot be cast) over `tile`'s square, finished; a result per image, in order.
  std::vector<CTransferResult> BakePass(const CTransferPrepared& prepared,
                                        std::span<CTransferMapImage> images, int width, int height,
                                        int tile) const;
  // A map without a ray evaluator of its own into `image` (made width x height): uv-layout drawn
  // from the target's texture-space edges, curvature-from-normal from a tangent-space normal map
  // cast for it (green up, unpadded), then finished.
  CTransferResult BakePostPass(const CTransferPrepared& prepared, CTransferMapImage& image, int width,
                               int height, int tile) const;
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

#pragma once
// Decals: images that the rendering kit places on an object, independently of its
// material, per renderer. IRhRdkDecal is what callers read; CRhRdkDecal is the record a
// document keeps; CRhRdkDecalIterator walks one object's decals for one renderer.
//
// The settings, in the order the interface declares them, with the names a bake key uses
// for them (model units and world coordinates; angles in radians):
// - Id (id): the decal's id.
// - Mapping: 0 planar, 1 cylindrical, 2 spherical, 3 texture coordinates.
// - Filter (the second kind): image sampling, 0 nearest, 1 bilinear; every mapping.
// - IsMirrored (the boolean): the image is flipped across (s -> 1 - s); every mapping.
// - Transparency: 0 opaque .. 1 invisible; whoever composites applies it, Color does not.
// - Origin (V1): planar: the image's lower-left corner; cylindrical: the centre of the
//   base; spherical: the centre.
// - VectorUp (V2): planar: the image's up edge; cylindrical: the axis; spherical: the
//   pole direction.
// - VectorAcross (V3): planar: the image's across edge; cylindrical and spherical: the
//   direction of angle 0.
// - Height (S1): cylindrical: the extent along the axis.
// - Radius (S2): cylindrical and spherical: the reach from the axis or the centre.
// - HorzSweepStart, HorzSweepEnd (S3, S4): cylindrical and spherical: the angles about
//   the axis (longitudes) that the image spans.
// - VertSweepStart, VertSweepEnd (S5, S6): spherical: the latitudes the image spans.
// - Bounds (B: min u, min v, max u, max v): texture coordinates: the image's rectangle in
//   texture space.
// A mapping ignores the settings it is not named for.
//
// Where each mapping puts the image (s across, t up, both 0..1 over the image):
// - planar: P = Origin + s VectorAcross + t VectorUp. Only points on the side the decal
//   faces, the side of the normal VectorAcross x VectorUp (or on its plane), are covered.
// - cylindrical: s = (angle about the axis from VectorAcross, counter-clockwise seen from
//   the axis's tip, minus HorzSweepStart) / (HorzSweepEnd - HorzSweepStart), t = distance
//   along the axis from Origin / Height; points farther than Radius from the axis, or on
//   it, are not covered.
// - spherical: s from the longitude as the cylinder's angle, t = (latitude above the plane
//   through Origin across the pole - VertSweepStart) / (VertSweepEnd - VertSweepStart);
//   points farther than Radius from Origin, or at it, are not covered.
// - texture coordinates: s = (u - min u) / (max u - min u), t likewise with v, where (u, v)
//   is the point given (the texture coordinate).
// Zero-length or parallel vectors, a sweep that is empty or above 2 pi, a height or radius
// that is not positive, and empty bounds cover nothing.

#include "host/opennurbs/ON_Defs.h"
#include "host/opennurbs/ON_Point.h"
#include "host/opennurbs/ON_Uuid.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rdk/CRhRdkColor.h"
#include "host/rdk/CRhRdkImageSampler.h"

#include <memory>
#include <numbers>
#include <string>
#include <vector>

class IRhRdkDecal
{
public:
  enum mapping : int
  {
    planar = 0,
    cylindrical = 1,
    spherical = 2,
    texture_coordinates = 3,
  };
  static constexpr int MappingCount = 4;
  // "planar", "cylindrical", "spherical" or "texture-coordinates" by mapping (documents and
  // listings); null for another number.
  static const char* MappingName(int mapping);

  virtual ~IRhRdkDecal() = default;

  virtual ON_UUID Id() const = 0;
  virtual int Mapping() const = 0;
  virtual int Filter() const = 0;
  virtual bool IsMirrored() const = 0;
  virtual double Transparency() const = 0;
  virtual ON_3dPoint Origin() const = 0;
  virtual ON_3dVector VectorUp() const = 0;
  virtual ON_3dVector VectorAcross() const = 0;
  virtual double Height() const = 0;
  virtual double Radius() const = 0;
  virtual double HorzSweepStart() const = 0;
  virtual double HorzSweepEnd() const = 0;
  virtual double VertSweepStart() const = 0;
  virtual double VertSweepEnd() const = 0;
  virtual void Bounds(double& min_u, double& min_v, double& max_u, double& max_v) const = 0;

  // The image file (absolute path; may be empty).
  virtual ON_wString ImageFile() const = 0;
  // CRC-32, continued from `current_remainder`, of the image file's name and of its size
  // and modification time now (a missing file enters as such), for bake keys.
  virtual ON__UINT32 ImageCRC(ON__UINT32 current_remainder) const = 0;

  // The decal's colour at `point` (a world point; for texture-coordinate decals the
  // texture coordinate as (u, v, 0)). `normal` is accepted for callers' sake; these
  // mappings place by position only. True when the point is covered, with `colour` the
  // image's colour there (alpha 1) and `uv` the image coordinate (s, t); false with both
  // unchanged where it is not covered or the image cannot be read. The image is read once
  // per decal object, at the first call.
  virtual bool Color(const ON_3dPoint& point, const ON_3dVector& normal, CRhRdkColor& colour,
                     ON_2dPoint& uv) const = 0;
};

// The decal record, with the settings as public members (defaults below).
class CRhRdkDecal final : public IRhRdkDecal
{
public:
  // A new random id; every other setting at its default.
  CRhRdkDecal();

  // The id of a decal that a document file gives without one: a name-based (version 5)
  // UUID of `owner` (the object's id as text, or its place in the file when it has none),
  // the renderer's id and the decal's position in that renderer's list, so that every
  // reading of the file gives the decal the same id and its bake keys stay the same.
  static ON_UUID DerivedId(const std::string& owner, const ON_UUID& renderer_id, std::size_t index);

  ON_UUID Id() const override { return m_id; }
  int Mapping() const override { return m_mapping; }
  int Filter() const override { return m_filter; }
  bool IsMirrored() const override { return m_bMirrored; }
  double Transparency() const override { return m_transparency; }
  ON_3dPoint Origin() const override { return m_origin; }
  ON_3dVector VectorUp() const override { return m_vector_up; }
  ON_3dVector VectorAcross() const override { return m_vector_across; }
  double Height() const override { return m_height; }
  double Radius() const override { return m_radius; }
  double HorzSweepStart() const override { return m_horz_sweep_start; }
  double HorzSweepEnd() const override { return m_horz_sweep_end; }
  double VertSweepStart() const override { return m_vert_sweep_start; }
  double VertSweepEnd() const override { return m_vert_sweep_end; }
  void Bounds(double& min_u, double& min_v, double& max_u, double& max_v) const override;
  ON_wString ImageFile() const override { return m_image_file; }
  ON__UINT32 ImageCRC(ON__UINT32 current_remainder) const override;
  bool Color(const ON_3dPoint& point, const ON_3dVector& normal, CRhRdkColor& colour,
             ON_2dPoint& uv) const override;

  // One line for listings: mapping name, id, image file and the settings that mapping
  // uses. UTF-8.
  std::string Description() const;

  ON_UUID m_id;
  int m_mapping = planar;
  int m_filter = CRhRdkImageSampler::nearest;
  bool m_bMirrored = false;
  double m_transparency = 0.0;
  ON_3dPoint m_origin = ON_3dPoint(0.0, 0.0, 0.0);
  ON_3dVector m_vector_up = ON_3dVector(0.0, 0.0, 1.0);
  ON_3dVector m_vector_across = ON_3dVector(1.0, 0.0, 0.0);
  double m_height = 1.0;
  double m_radius = 1.0;
  double m_horz_sweep_start = 0.0;
  double m_horz_sweep_end = 2.0 * std::numbers::pi;
  double m_vert_sweep_start = -0.5 * std::numbers::pi;
  double m_vert_sweep_end = 0.5 * std::numbers::pi;
  double m_min_u = 0.0;
  double m_min_v = 0.0;
  double m_max_u = 1.0;
  double m_max_v = 1.0;
  ON_wString m_image_file;

private:
  // The image, read at the first Color call. A copy of the decal starts unread, so a
  // copy reads the file as it is then.
  class CImage
  {
  public:
    CImage() = default;
    CImage(const CImage&) {}
    CImage& operator=(const CImage&) { return *this; }
    // The sampler, or null when the file could not be read (tried once).
    const CRhRdkImageSampler* Get(const ON_wString& path) const;

  private:
    mutable bool m_bTried = false;
    mutable CRhRdkImageSampler m_sampler;
  };
  CImage m_image;
};

// The decals of one object for one renderer, walked in their stored order. Holds copies of
// the decals, so it stays valid when the object changes or goes away; owned by whoever
// asked for it (CRhRdkObjectDataAccess::NewDecalIterator) and deleted with delete.
class CRhRdkDecalIterator
{
public:
  explicit CRhRdkDecalIterator(std::vector<CRhRdkDecal> decals);
  virtual ~CRhRdkDecalIterator();
  CRhRdkDecalIterator(const CRhRdkDecalIterator&) = delete;
  CRhRdkDecalIterator& operator=(const CRhRdkDecalIterator&) = delete;

  // Back to the first decal.
  virtual void Reset();
  // The next decal (the first after construction or Reset), null after the last. The
  // decal is borrowed from the iterator.
  virtual const IRhRdkDecal* Next();

private:
  std::vector<CRhRdkDecal> m_decals;
  std::size_t m_next = 0;
};

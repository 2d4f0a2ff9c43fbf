#pragma once
// Basic numbers and enumerations of the geometry library, with the numbering that
// stored documents and the system rely on.

#include <cstddef>
#include <cstdint>

using ON__UINT32 = std::uint32_t;
using ON__INT32 = std::int32_t;
using ON__UINT64 = std::uint64_t;

#define ON_UNSET_VALUE -1.23432101234321e+308

namespace ON
{
// Object types (ON_Object::ObjectType).
enum object_type : unsigned int
{
  unknown_object_type = 0,
  surface_object = 8,
  brep_object = 16,
  mesh_object = 32,
};

// Which meshes of an object: the default (analysis-free) meshes or the render meshes.
enum mesh_type : int
{
  default_mesh = 0,
  render_mesh = 1,
};

// Where an object's material comes from (ON_3dmObjectAttributes::MaterialSource).
enum object_material_source : int
{
  material_from_layer = 0,
  material_from_object = 1,
  material_from_parent = 3,
};
} // namespace ON

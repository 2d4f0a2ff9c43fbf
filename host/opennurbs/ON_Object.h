#pragma once
// Base of the library's objects: a type number and a checksum of the object's data.

#include "host/opennurbs/ON_Defs.h"

class ON_Object
{
public:
  virtual ~ON_Object() = default;
  // One of ON::object_type.
  virtual unsigned int ObjectType() const { return ON::unknown_object_type; }
  // CRC-32 of the object's data, continued from `current_remainder`.
  virtual ON__UINT32 DataCRC(ON__UINT32 current_remainder) const { return current_remainder; }
};

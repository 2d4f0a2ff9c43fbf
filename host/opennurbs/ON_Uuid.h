#pragma once
// 16-byte identifiers as the geometry library keeps them, and their text form
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (lower case when written, any case when read).

#include "host/opennurbs/ON_Defs.h"

#include <string>

struct ON_UUID
{
  ON__UINT32 Data1 = 0;
  unsigned short Data2 = 0;
  unsigned short Data3 = 0;
  unsigned char Data4[8] = {};
};

bool operator==(const ON_UUID& a, const ON_UUID& b);
bool operator!=(const ON_UUID& a, const ON_UUID& b);
bool operator<(const ON_UUID& a, const ON_UUID& b); // byte order, for sorted containers

extern const ON_UUID ON_nil_uuid;

// Parses the text form; false (and `out` unchanged) when `text` is not a UUID.
bool ON_UuidFromString(const char* text, ON_UUID& out);
// A UUID literal known to be well formed; asserts in debug builds otherwise.
ON_UUID ON_UuidFromLiteral(const char* text);
std::string ON_UuidToString(const ON_UUID& id);
// A new random (version 4) UUID.
ON_UUID ON_CreateUuid();
bool ON_UuidIsNil(const ON_UUID& id);
// The name-based (version 5) UUID of `name` in the name space `space`: the same every time.
ON_UUID ON_UuidFromName(const ON_UUID& space, const std::string& name);

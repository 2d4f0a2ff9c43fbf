#pragma once
// Base64 (RFC 4648, the standard alphabet, "=" padding, no line breaks) for the plug-in
// records of document files.

#include <string>
#include <vector>

std::string RhinoBase64Encode(const std::vector<unsigned char>& bytes);
// False, with `bytes` unchanged, for text that is not canonical base64: a length that is
// not a multiple of 4, a character outside the alphabet (whitespace included), or "="
// anywhere but the last one or two places.
bool RhinoBase64Decode(const std::string& text, std::vector<unsigned char>& bytes);

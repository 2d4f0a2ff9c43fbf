#pragma once
// The channels of display-time baking, in the order the conduit handles them (diffuse,
// transparency, bump, environment): each row's texture type, its need check and its baker.

#include "host/opennurbs/ON_Texture.h"

#include <memory>
#include <span>

class CChannelAttributes;
class CDisplayPipelineAttributes;
class CRhinoDoc;
class CRhinoObject;
class CTextureBaker;

struct CDisplayChannel
{
  ON_Texture::TYPE m_type;
  // The channel's need checker asked once with the pipeline's records (borrowed; may be null).
  bool (*m_needs_baking)(const CDisplayPipelineAttributes*, const CChannelAttributes*, const CRhinoDoc*);
  // The channel's baker for a display bake: width x height pixels, no seam lines; `object`
  // is borrowed and never null.
  std::unique_ptr<CTextureBaker> (*m_make_baker)(int width, int height, const CRhinoObject* object);
};

std::span<const CDisplayChannel> DisplayChannels();

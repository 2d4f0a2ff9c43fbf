#pragma once
// What a channel bake reads from the object before it draws: the rendering-kit texture in
// the channel's child slot of the object's RDK basic material, the material's own textures
// of the channel's type, and the texture mapping and object transform of a mapping
// channel. Shared by the bakers, their cache key and the display-time need checks. Nothing
// here changes what it reads.

#include "baking/BakeChannel.h"
#include "host/opennurbs/ON_Material.h"
#include "host/opennurbs/ON_ObjectAttributes.h"
#include "host/opennurbs/ON_SimpleArray.h"
#include "host/opennurbs/ON_TextureMapping.h"
#include "host/opennurbs/ON_Xform.h"

class CRhinoDoc;
class CRhinoObject;
class CRhRdkTexture;

// The texture content in `channel`'s child slot of the object's RDK material, found in the
// active document; null when the object has no RDK material, it is not a basic material,
// the slot is empty or holds no texture. The slot's on flag is not consulted. Borrowed
// from the active document.
const CRhRdkTexture* FindRdkChannelTexture(const CRhinoObject& object, const CBakeChannel& channel);

// The textures of `material` whose type is `type` and that are on, in list order.
// Borrowed from the material.
void GetMaterialChannelTextures(const ON_Material& material, int type,
                                ON_SimpleArray<const ON_Texture*>& textures);

// The mapping channel a material texture is reached through: its id, with 0 read as 1.
int TextureMappingChannel(const ON_Texture& texture);

// The object's mapping channels for the current render application; null when it has none.
const ON_MappingRef* CurrentMappingRef(const ON_3dmObjectAttributes& attributes);

// Resolves mapping channel `channel` into `mapping` and `xform`: every channel of `ref`
// with that id (the last one wins) sets `xform` to its object transform and `mapping` to
// the document mapping it names, or to a surface-parameter mapping when `doc` (may be
// null) does not know that id. With no such channel, or a null `ref`, both keep what they
// held.
void ResolveMappingChannel(int channel, const ON_MappingRef* ref, const CRhinoDoc* doc,
                           ON_TextureMapping& mapping, ON_Xform& xform);

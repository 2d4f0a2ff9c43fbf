#pragma once
// What a command does with an image it wrote for an object: a copy of the object's
// material in which the image takes the place of the textures of one type, added to the
// document and given to the object. The object's current material itself is not changed,
// so other objects that share it keep it.

#include "host/opennurbs/ON_Material.h"
#include "host/opennurbs/ON_Texture.h"
#include "host/opennurbs/ON_wString.h"

class CRhinoDoc;
class CRhinoObjRef;

// `material` without its textures of `type` and with one new texture of that type: `path`,
// on, through the object's surface parameters (mapping channel -2), marked with
// `normal_map` (what a bump image holds). Other types are kept. A material whose one
// texture of `type` is that texture already (the file named in any spelling: what an
// earlier run of a command made) is given back as it is.
ON_Material MaterialWithImage(const ON_Material& material, const ON_wString& path, ON_Texture::TYPE type,
                              ON_Texture::NORMAL_MAP normal_map = ON_Texture::no_normal_map);

// Adds `material` to the document's material table and points the object's attributes at
// it (material from the object); when the object's material is `material` already (the
// same settings and textures: what an earlier run gave it), that one is kept and nothing
// is added, so that running a command again does not add a copy each time. With `bEmptyMappingChannels` the object's mapping channels
// for the current render application are emptied (no texture is reached through them any
// more); other render applications' are kept. `ref` must name an object of `doc`.
void GiveObjectMaterial(CRhinoDoc& doc, const CRhinoObjRef& ref, const ON_Material& material,
                        bool bEmptyMappingChannels);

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
// on, through the object's surface parameters (mapping channel -2). Other types are kept.
ON_Material MaterialWithImage(const ON_Material& material, const ON_wString& path, ON_Texture::TYPE type);

// Adds `material` to the document's material table and points the object's attributes at
// it (material from the object). With `bEmptyMappingChannels` the object's mapping channels
// for the current render application are emptied (no texture is reached through them any
// more); other render applications' are kept. `ref` must name an object of `doc`.
void GiveObjectMaterial(CRhinoDoc& doc, const CRhinoObjRef& ref, const ON_Material& material,
                        bool bEmptyMappingChannels);

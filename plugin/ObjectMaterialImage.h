#pragma once
// What a command does with an image it wrote for an object: a copy of the object's
// material in which the image takes the place of the textures of one type, given to the
// object. The object's current material itself is not changed while other objects use it,
// so they keep it.

#include "host/opennurbs/ON_Material.h"
#include "host/opennurbs/ON_Texture.h"
#include "host/opennurbs/ON_wString.h"

class CRhinoDoc;
class CRhinoObjRef;

// `material` without its textures of `type` and with one new texture of that type: `path`,
// on, through the object's surface parameters (mapping channel -2), marked with
// `normal_map` (what a bump image holds). Other types are kept. A material whose one
// texture of `type` is that texture already (the file named in any spelling) is given back
// as it is.
ON_Material MaterialWithImage(const ON_Material& material, const ON_wString& path, ON_Texture::TYPE type,
                              ON_Texture::NORMAL_MAP normal_map = ON_Texture::no_normal_map);

// Points the attributes of the object of `ref` (of `doc`) at MaterialWithImage of its
// material (material from the object). With `bEmptyMappingChannels` the object's mapping
// channels for the current render application are emptied (no texture is reached through
// them any more); other render applications' are kept.
// Running a command again keeps one material: the object's material stays where it is
// that material already; where it is what an earlier run made (its one texture of `type`
// an image texture as MaterialWithImage makes, and otherwise, name and every setting, a
// material of the table it was made from) and no other object uses it, it is changed in
// place (keeping its index and id); otherwise the new material is added to the table.
void GiveObjectImageMaterial(CRhinoDoc& doc, const CRhinoObjRef& ref, const ON_wString& path,
                             ON_Texture::TYPE type, ON_Texture::NORMAL_MAP normal_map,
                             bool bEmptyMappingChannels);

// Adds `material` to the document's material table and points the object's attributes at it,
// as GiveObjectImageMaterial does: for a new object whose material is made whole by its
// command.
void GiveObjectNewMaterial(CRhinoDoc& doc, const CRhinoObjRef& ref, const ON_Material& material,
                           bool bEmptyMappingChannels);

#pragma once
// The records a display pipeline hands its conduits while it draws one object: the
// channels, the object's display attributes with the display material, and the channel
// attributes naming the object. All are owned by the pipeline for the duration of a call.

#include "host/opennurbs/ON_Defs.h"
#include "host/opennurbs/ON_Material.h"

#include <map>
#include <memory>
#include <string>

class CRhinoDib;
class CRhinoObject;

class CSupportChannels
{
public:
  enum : unsigned int
  {
    SC_DRAWOBJECT = 0x0200,             // drawing the object
    SC_SETUPDISPLAYATTRIBUTES = 0x4000, // setting up the object's display attributes
  };
};

// The material an object is drawn with: starts as a copy of the object's material. A
// conduit that changes it sets m_bModified so that the pipeline draws with the change.
class CDisplayPipelineMaterial
{
public:
  ON_Material m_FrontMaterial;
  bool m_bModified = false;
  // Images a conduit hands over in memory, by the file name of the texture that shows
  // them: the pipeline draws these instead of reading the file.
  std::map<std::wstring, std::shared_ptr<const CRhinoDib>> m_images;
};

class CDisplayPipelineAttributes
{
public:
  CDisplayPipelineMaterial* m_pMaterial = nullptr; // borrowed; may be null
  // Set while the object is shown with its display material; conduits that replace the
  // display material's textures by baked ones clear it.
  bool m_bDisplayMaterial = true;
};

class CChannelAttributes
{
public:
  const CRhinoObject* m_pObject = nullptr; // the object being drawn; may be null
  unsigned int m_nChannel = 0;             // one of CSupportChannels
};

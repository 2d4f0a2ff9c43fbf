#pragma once
// The slots in which the rendering kit keeps its own data on a document (CRhinoDoc::m_rdk_data)
// and on an object (CRhinoObject::m_rdk_data). The kit derives its data from these bases;
// the host only owns the data, through the slot, and frees it with its document or object.

class CRhinoDocKitData
{
public:
  virtual ~CRhinoDocKitData() = default;
};

class CRhinoObjectKitData
{
public:
  virtual ~CRhinoObjectKitData() = default;
};

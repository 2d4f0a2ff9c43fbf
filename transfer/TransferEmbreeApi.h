#pragma once
// The Embree functions that CTransferScene calls, reached through a module of their own
// (VelmoraTransferEmbree.so beside the host library) that is loaded the first time a scene
// is made, so that runs without a transfer bake never load Embree. The module's one entry
// point hands out this table; the table and the library stay loaded until the process ends
// (Embree's thread pool lives on after its devices are released).

#include <embree3/rtcore.h>

#include <string>

struct CTransferEmbreeApi
{
  decltype(&rtcNewDevice) m_new_device;
  decltype(&rtcReleaseDevice) m_release_device;
  decltype(&rtcGetDeviceError) m_get_device_error;
  decltype(&rtcNewScene) m_new_scene;
  decltype(&rtcReleaseScene) m_release_scene;
  decltype(&rtcSetSceneFlags) m_set_scene_flags;
  decltype(&rtcCommitScene) m_commit_scene;
  decltype(&rtcNewGeometry) m_new_geometry;
  decltype(&rtcSetNewGeometryBuffer) m_set_new_geometry_buffer;
  decltype(&rtcCommitGeometry) m_commit_geometry;
  decltype(&rtcAttachGeometryByID) m_attach_geometry_by_id;
  decltype(&rtcReleaseGeometry) m_release_geometry;
  decltype(&rtcIntersect1) m_intersect1;
  decltype(&rtcIntersect16) m_intersect16;
  decltype(&rtcOccluded1) m_occluded1;
};

// The module's one entry point: the table, which lives as long as the process.
extern "C" const CTransferEmbreeApi* VelmoraTransferEmbreeApi();

// Loads the module on first use; null with a one-line reason ("cannot load
// VelmoraTransferEmbree.so: ...") when it cannot be loaded. Safe from any thread.
const CTransferEmbreeApi* TransferEmbreeApi(std::string& error);

// The module VelmoraTransferEmbree.so: Embree's functions as one table (TransferEmbreeApi.h).

#include "transfer/TransferEmbreeApi.h"

extern "C" __attribute__((visibility("default"))) const CTransferEmbreeApi* VelmoraTransferEmbreeApi()
{
  // The initialisers are positional, so their order has to follow the member order of
  // CTransferEmbreeApi exactly. Static storage keeps the returned address good after the call and
  // for each later caller.
  static const CTransferEmbreeApi api = {
      &rtcNewDevice,      &rtcReleaseDevice,      &rtcGetDeviceError,
      &rtcNewScene,       &rtcReleaseScene,       &rtcSetSceneFlags,
      &rtcCommitScene,    &rtcNewGeometry,        &rtcSetNewGeometryBuffer,
      &rtcCommitGeometry, &rtcAttachGeometryByID, &rtcReleaseGeometry,
      &rtcIntersect1,     &rtcIntersect16,        &rtcOccluded1,
  };
  return &api;
}

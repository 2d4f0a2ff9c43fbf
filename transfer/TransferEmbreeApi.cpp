/*
 * Gets the Embree function table by calling an entry point looked up by name in a module.
 */
#include "transfer/TransferEmbreeApi.h"

#include "host/rhino/RhinoOnDemandModule.h"

const CTransferEmbreeApi* TransferEmbreeApi(std::string& error)
{
  // Static: built on the first call, once even if threads race, then reused.
  static CRhinoOnDemandModule module("VelmoraTransferEmbree.so", "VelmoraTransferEmbreeApi");
  const auto api = reinterpret_cast<decltype(&VelmoraTransferEmbreeApi)>(module.Entry(error));
  return api ? api() : nullptr;
}

#include "app/HostSession.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoPlugInManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>

namespace
{
// The names of the mesh files that documents name in an object's geometry.
const char* const kMeshFileExtensions[] = {".obj", ".ply", ".gltf",  ".glb", ".fbx", ".dae", ".3ds", ".stl",
                                           ".off", ".3mf", ".blend", ".x",   ".ase", ".lwo", ".ac",  ".ms3d"};

// Whether `path` names an existing file by a mesh file's extension (any case).
bool IsMeshFileName(const std::string& path)
{
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(std::begin(kMeshFileExtensions), std::end(kMeshFileExtensions), extension) !=
         std::end(kMeshFileExtensions);
}
} // namespace

CHostSession::CHostSession(IRhinoUserInterface* ui)
{
  RhinoApp().SetUserInterface(ui);
}

CHostSession::~CHostSession()
{
  RhinoApp().SetActiveDoc(nullptr);
  m_doc.reset();
  RhinoApp().PlugIns().UnloadAll();
  RhinoApp().SetUserInterface(nullptr);
}

bool CHostSession::LoadPlugIn(std::string& error)
{
  return LoadPlugIn(CRhinoPlugInManager::FindPlugInModule(), error);
}

bool CHostSession::LoadPlugIn(const std::string& path, std::string& error)
{
  return RhinoApp().PlugIns().LoadPlugIn(path, error);
}

std::unique_ptr<CRhinoDoc> CHostSession::ReadDocument(const std::string& path, std::string& error)
{
  std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::Read(path, error);
  if (!doc && IsMeshFileName(path))
    error = path + " is a mesh file, not a Velmora document; name it in a document's object (see "
                   "docs/document-format.md)";
  return doc;
}

bool CHostSession::OpenDocument(const std::string& path, std::string& error)
{
  std::unique_ptr<CRhinoDoc> doc = ReadDocument(path, error);
  if (!doc) return false;
  RhinoApp().SetActiveDoc(doc.get());
  m_doc = std::move(doc);
  return true;
}

bool CHostSession::SaveDocument(const std::string& path, std::string& error)
{
  return CRhinoDocumentFile::Write(*m_doc, path, error);
}

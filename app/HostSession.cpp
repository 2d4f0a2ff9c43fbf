/*
 * Opens and saves documents for one session and keeps the host's active-document pointer in step
 * with the document the session owns. A path is first classed as a mesh file or a document by its
 * extension and, except for .gltf, by its first visible character. ReadDocument picks the reader
 * from that, and OpenDocument also remembers a mesh file's path so that SaveDocument can refuse to
 * overwrite it. A document must be open before SaveDocument is called, since it writes what m_doc
 * points to.
 */
#include "app/HostSession.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoPlugInManager.h"
#include "host/rhino/RhinoDocumentPaths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
// The names of the mesh files that documents name in an object's geometry.
const char* const kMeshFileExtensions[] = {".obj", ".ply", ".gltf",  ".glb", ".fbx", ".dae", ".3ds", ".stl",
                                           ".off", ".3mf", ".blend", ".x",   ".ase", ".lwo", ".ac",  ".ms3d"};

// Whether `path` names an existing file by a mesh file's extension (any case) that is not a
// Velmora document under such a name (JSON text in any but a .gltf).
bool IsMeshFile(const std::string& path)
{
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (std::find(std::begin(kMeshFileExtensions), std::end(kMeshFileExtensions), extension) ==
      std::end(kMeshFileExtensions))
    return false;
  // A .gltf is JSON itself, so a leading brace could not tell it from a document; the extension
  // decides.
  if (extension == ".gltf") return true;
  std::ifstream in(path, std::ios::binary);
  char c = 0;
  while (in.get(c) && std::isspace(static_cast<unsigned char>(c)))
    ;
  // An empty or all-blank file leaves the stream failed and so counts as a mesh file.
  return !in || c != '{';
}
} // namespace

CHostSession::CHostSession(IRhinoUserInterface* ui)
{
  RhinoApp().SetUserInterface(ui);
}

CHostSession::~CHostSession()
{
  // The host holds a plain pointer to the document, so it is cleared before the document is freed.
  RhinoApp().SetActiveDoc(nullptr);
  m_doc.reset();
  RhinoApp().PlugIns().UnloadAll();
  RhinoApp().SetUserInterface(nullptr);
}

bool CHostSession::LoadPlugIn(std::string& error)
{
  return LoadPlugIn(CRhinoPlugInManager::FindPlugInModule(), error);
}

bool CHostSession::s_bMeshFileYUp = true;

bool CHostSession::LoadPlugIn(const std::string& path, std::string& error)
{
  return RhinoApp().PlugIns().LoadPlugIn(path, error);
}

std::unique_ptr<CRhinoDoc> CHostSession::ReadDocument(const std::string& path, std::string& error)
{
  return IsMeshFile(path) ? CRhinoDocumentFile::ReadMeshFile(path, s_bMeshFileYUp, error)
                          : CRhinoDocumentFile::Read(path, error);
}

bool CHostSession::OpenDocument(const std::string& path, std::string& error)
{
  const bool bMeshFile = IsMeshFile(path);
  std::unique_ptr<CRhinoDoc> doc = ReadDocument(path, error);
  // A failed read returns before any member changes, so a document opened earlier stays open and
  // active.
  if (!doc) return false;
  m_mesh_file = bMeshFile ? doc->Path() : std::string();
  // The new document becomes active before the assignment below destroys the old one, so the host
  // never points at a freed document.
  RhinoApp().SetActiveDoc(doc.get());
  m_doc = std::move(doc);
  return true;
}

bool CHostSession::SaveDocument(const std::string& path, std::string& error)
{
  // The path is made absolute first, so that a relative spelling of the mesh file is caught too.
  if (!m_mesh_file.empty() && RhinoAbsolutePath(path) == m_mesh_file)
  {
    error = "cannot save over the mesh file " + path + ": name a document to write (--save=DOC.velmora)";
    return false;
  }
  return CRhinoDocumentFile::Write(*m_doc, path, error);
}

#pragma once
// One run of the host for a verb: the user interface it answers through, the plug-in
// module it loaded and the document it opened (the active document). Undone in reverse
// order when the session ends: the document goes first, then the modules are unloaded and
// the host's default user interface comes back.

#include <memory>
#include <string>

class CRhinoDoc;
class IRhinoUserInterface;

class CHostSession
{
public:
  // `ui` null keeps the host's default user interface (every prompt cancelled); else
  // borrowed for the session's life.
  explicit CHostSession(IRhinoUserInterface* ui = nullptr);
  ~CHostSession();
  CHostSession(const CHostSession&) = delete;
  CHostSession& operator=(const CHostSession&) = delete;

  // Loads the plug-in module ($VELMORA_PLUGIN, else Velmora.rhp beside the program).
  // False with a one-line reason when it is missing or refused.
  bool LoadPlugIn(std::string& error);
  // Loads the plug-in module at `path`; the same failures.
  bool LoadPlugIn(const std::string& path, std::string& error);
  // Opens the document at `path` and makes it the active one, replacing one opened before.
  // False with a one-line reason (file, place, what was expected); nothing is kept then. A
  // file named as a mesh file (.obj, .glb, .fbx, ...) is opened as the document it makes
  // (CRhinoDocumentFile::ReadMeshFile), y-up unless told otherwise (s_bMeshFileYUp).
  bool OpenDocument(const std::string& path, std::string& error);
  // Whether mesh files without an up axis of their own (OBJ, PLY, ...) opened as documents are
  // y-up (true) or z-up; the program's --up sets it for the run.
  static bool s_bMeshFileYUp;
  // Reads the document at `path` as OpenDocument does (a mesh file as the document it makes),
  // without making it the active one; null with the same reasons.
  static std::unique_ptr<CRhinoDoc> ReadDocument(const std::string& path, std::string& error);
  // The open document; only after OpenDocument succeeded.
  CRhinoDoc& Document() const { return *m_doc; }
  // Writes the open document to `path` atomically; false with a one-line reason (also when
  // `path` is the mesh file the document was opened from).
  bool SaveDocument(const std::string& path, std::string& error);

private:
  std::unique_ptr<CRhinoDoc> m_doc;
  std::string m_mesh_file; // the absolute path of the mesh file the document was opened from; empty: none
};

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
  // False with a one-line reason (file, place, what was expected); nothing is kept then. A mesh
  // file that does not read as a document is refused as a mesh file, with the page that says
  // how a document names one.
  bool OpenDocument(const std::string& path, std::string& error);
  // Reads the document at `path` as OpenDocument does, without making it the active one;
  // null with the same reasons.
  static std::unique_ptr<CRhinoDoc> ReadDocument(const std::string& path, std::string& error);
  // The open document; only after OpenDocument succeeded.
  CRhinoDoc& Document() const { return *m_doc; }
  // Writes the open document to `path` atomically; false with a one-line reason.
  bool SaveDocument(const std::string& path, std::string& error);

private:
  std::unique_ptr<CRhinoDoc> m_doc;
};

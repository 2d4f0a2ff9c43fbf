/*
 * Ties one verb's run to the process-wide host that RhinoApp() returns: the constructor installs
 * the user interface, the loaders add a plug-in module and a document, and the destructor takes
 * them back.
 */
#include "app/HostSession.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoDocumentFile.h"
#include "host/rhino/CRhinoPlugInManager.h"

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
  return RhinoApp().PlugIns().LoadPlugIn(CRhinoPlugInManager::FindPlugInModule(), error);
}

bool CHostSession::OpenDocument(const std::string& path, std::string& error)
{
  std::unique_ptr<CRhinoDoc> doc = CRhinoDocumentFile::Read(path, error);
  if (!doc) return false;
  // The host is pointed at the new document before the assignment below deletes the old one, so
  // its active document is never a deleted one.
  RhinoApp().SetActiveDoc(doc.get());
  m_doc = std::move(doc);
  return true;
}

bool CHostSession::SaveDocument(const std::string& path, std::string& error)
{
  return CRhinoDocumentFile::Write(*m_doc, path, error);
}

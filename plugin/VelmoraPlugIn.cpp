/*
 * Connects the host to the plug-in's parts: the conduit lives from constructor to destructor, the
 * document hooks pass the settings through CSettingsChunk, and the dialog hook supplies the
 * options page. The hooks ignore which document they are given, since the settings are
 * module-wide: the last record read successfully replaces the values for the whole module.
 */
#include "plugin/VelmoraPlugIn.h"

#include "display/VelmoraConduit.h"
#include "plugin/PlugInId.h"
#include "plugin/SettingsChunk.h"
#include "ui/VelmoraOptionsDlg.h"

#include <new>

// __DATE__ is "Mmm dd yyyy" with the day padded by a blank, __TIME__ "hh:mm:ss".
CVelmoraPlugIn::CVelmoraPlugIn() : m_version(__DATE__ "  " __TIME__)
{
  // Without the conduit the plug-in still loads; display-time baking is then absent.
  m_conduit.reset(new (std::nothrow) CVelmoraConduit);
  if (m_conduit) m_conduit->Enable();
}

CVelmoraPlugIn::~CVelmoraPlugIn()
{
  if (m_conduit && m_conduit->IsEnabled()) m_conduit->Disable();
  m_conduit.reset();
}

ON_UUID CVelmoraPlugIn::PlugInID() const
{
  return VelmoraPlugInId();
}

const wchar_t* CVelmoraPlugIn::PlugInName() const
{
  return L"Velmora";
}

const wchar_t* CVelmoraPlugIn::PlugInVersion() const
{
  return m_version;
}

bool CVelmoraPlugIn::CallWriteDocument(const CRhinoFileWriteOptions&)
{
  return true;
}

bool CVelmoraPlugIn::WriteDocument(CRhinoDoc&, ON_BinaryArchive& archive, const CRhinoFileWriteOptions&)
{
  return CSettingsChunk::FromSettings().Write(archive);
}

bool CVelmoraPlugIn::ReadDocument(CRhinoDoc&, ON_BinaryArchive& archive, const CRhinoFileReadOptions&)
{
  CSettingsChunk chunk;
  if (!CSettingsChunk::Read(archive, chunk)) return false;
  chunk.ApplyToSettings();
  return true;
}

void CVelmoraPlugIn::AddPagesToDocumentPropertiesDialog(CRhinoDoc&, HWND parent,
                                                        ON_SimpleArray<CRhinoOptionsDialogPage*>& pages)
{
  // Must come before the page is made. It makes this module's MFC state current until the function
  // returns, when the previous state is restored.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // If the page cannot be allocated, `pages` stays as it came.
  if (CVelmoraOptionsDlg* page = new (std::nothrow) CVelmoraOptionsDlg(CWnd::FromHandle(parent)))
    pages.Append(page);
}

#pragma once
// The plug-in module's resources: the options page's dialog template 6520 and its control
// ids. The module publishes the table (plugin/PlugInResources.cpp); a program that links
// the system directly may publish it too.

#include "host/win/WinResources.h"

enum : UINT
{
  IDD_VELMORA_OPTIONS = 6520,
  IDC_VELMORA_TITLE = 6519,
  IDC_VELMORA_DISPLAY_BAKING = 6500,
  IDC_VELMORA_WIDTH_LABEL = 7679,
  IDC_VELMORA_WIDTH = 1020,
  IDC_VELMORA_HEIGHT_LABEL = 7680,
  IDC_VELMORA_HEIGHT = 1021,
};

// The module's resource table; lives as long as the module.
const CWinResourceTable& VelmoraResources();

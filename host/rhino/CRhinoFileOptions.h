#pragma once
// What the host tells plug-ins' document hooks about the file being read or written.

#include <string>

class CRhinoFileReadOptions
{
public:
  std::string m_path; // the document file (UTF-8)
};

class CRhinoFileWriteOptions
{
public:
  std::string m_path; // the document file (UTF-8)
};

#pragma once
// Names and numbers of the document format (docs/document-format.md) that its reader and
// writer share.

// The "format" and the newest "version" of the files this host writes and reads.
inline constexpr const char* kRhinoDocumentFormatName = "velmora";
inline constexpr int kRhinoDocumentFormatVersion = 1;
// How a mapping reference names the host's own renderer (uuidRhinoRenderApp).
inline constexpr const char* kRhinoCurrentRendererName = "current";

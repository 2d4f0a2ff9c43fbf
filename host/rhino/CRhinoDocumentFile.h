#pragma once
// Document files: the host's own JSON format (docs/document-format.md). Reading makes a
// whole new document or nothing; writing is atomic. Paths are UTF-8; relative paths inside
// the file (mesh files, texture images) are relative to the document's folder.

#include <memory>
#include <string>

class CRhinoDoc;

class CRhinoDocumentFile
{
public:
  // Reads the document at `path`: objects with their meshes (mesh files through the import
  // library, built-in surfaces meshed), materials, texture mappings, named views, the
  // rendering kit's sections and the plug-in records, each of which is handed to the read
  // hook of the live plug-in with its id (a refused record is noted in the document; the
  // document still opens). The new document's path is `path` made absolute. Null on any
  // error, with one line in `error` naming the file, the place (JSON path such as
  // "objects[2].geometry.radius", or line and column) and what was expected.
  static std::unique_ptr<CRhinoDoc> Read(const std::string& path, std::string& error);
  // As Read, from `text`, as if it were the file at `path` (which need not exist).
  static std::unique_ptr<CRhinoDoc> ReadText(const std::string& text, const std::string& path,
                                             std::string& error);

  // Opens the mesh file at `path` as a document: one mesh object per part of its scene
  // (RhinoMeshScene.h), named by it, its geometry `{"file": path, "part": i}`, its id derived
  // from the file's name and the part's path in it (the same at every opening); one material
  // per material of the file, each part's its own (material source: object). The file's up
  // axis (y for glTF, Collada and FBX; `bYUp` for formats without one) becomes the document's
  // "up"; a glTF's unit, the metre, its "units". The scene's warnings go to RhinoApp().Warning.
  // The document's path is `path` made absolute. Null with one line in `error` when the file
  // cannot be read or its meshes exceed the document's limits.
  static std::unique_ptr<CRhinoDoc> ReadMeshFile(const std::string& path, bool bYUp, std::string& error);

  // Writes `doc` to `path` atomically, after calling the write hook of each live plug-in
  // whose CallWriteDocument agrees and keeping the bytes as its record (a hook that fails
  // leaves the earlier record). Paths inside the folder of `path` are written relative to
  // it. On success the document's path becomes `path` made absolute. False with one line
  // in `error` when the document cannot be stored (see WriteText) or the file cannot be
  // written; nothing changed on disk then.
  static bool Write(CRhinoDoc& doc, const std::string& path, std::string& error);
  // The text Write would store at `path`, after the plug-ins' write hooks. False with one
  // line in `error` when the document cannot be stored (an object whose geometry has no
  // source in a file or a built-in surface).
  static bool WriteText(CRhinoDoc& doc, const std::string& path, std::string& text, std::string& error);
};

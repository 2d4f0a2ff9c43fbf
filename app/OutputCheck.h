#pragma once
// The files a run writes, checked before any work, so that a run either does all its work
// or refuses at once: no output replaces another output of the same run or a file the run
// reads (the document, a mesh file and the files a glTF mesh names, an image it names: a
// material texture, a decal or a rendering-kit image texture), none lies where it cannot be
// written, and a saved document does not silently replace a read-only file.

#include <string>
#include <vector>

class CRhinoDoc;

// One file a run writes.
struct CRunOutput
{
  std::string m_path;       // UTF-8, as given
  bool m_bDocument = false; // the saved document: may be the document the run reads
};

// Empty when the run on `doc` may write `outputs`; else the one line that says why not,
// with `exit_code` set (an EExitCode). An output named .gltf (not the document) brings its
// buffer file beside it (GltfBufferFile). Files are compared as files: the same file (a link, another
// spelling) or, for one that does not exist yet, the same absolute name after links.
// - exit_bad_input, "cannot write B: it is the same file as A, which this run also writes"
//   ("cannot write A: two outputs of this run are that file" when both are spelt alike);
// - exit_bad_input, "cannot write P: it is the document this run reads" (unless
//   m_bDocument), "...: it is a mesh file this run reads", "...: it is a file that the mesh
//   file M names", "...: it is an image this run reads" (the document's, or one of `also_reads`);
// - exit_bad_input, "cannot write P: it is read-only (--force replaces it)" for a document
//   over a regular file this process may not write or that has no write bit, unless bForce;
// - exit_failed, "cannot write P: REASON" where RhinoCanWriteFile finds the output cannot be
//   written (a missing or read-only folder, a folder at its name).
std::string CheckRunOutputs(const std::vector<CRunOutput>& outputs, const CRhinoDoc& doc, bool bForce,
                            int& exit_code, const std::vector<std::string>& also_reads = {});

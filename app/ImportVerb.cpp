// velmora import FILE --out DOC: writes the document that opening the mesh file FILE makes, for
// a user to start from and edit. The geometry stays in FILE, named by path with each object's
// part; materials and textures become document fields; images inside FILE stay there, named by
// the file and their index.

#include "app/ExitCode.h"
#include "app/HostSession.h"
#include "app/Program.h"
#include "app/Verbs.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace
{
struct CImportArgs
{
  std::string m_file;
  std::string m_out;
};

int Import(const CProgram& program, const CImportArgs& args)
{
  CHostSession session;
  std::string error;
  if (!session.LoadPlugIn(error) || !session.OpenDocument(args.m_file, error))
    return program.Fail(exit_bad_input, error);
  if (!session.SaveDocument(args.m_out, error)) return program.Fail(exit_failed, error);
  program.Say("wrote " + args.m_out);
  return exit_success;
}
} // namespace

CVerbRunner DefineImportVerb(CLI::App& verb)
{
  auto args = std::make_shared<CImportArgs>();
  verb.add_option("FILE", args->m_file, "The mesh file (.glb, .gltf, .obj, .fbx, .dae, .ply, ...)")
      ->required();
  verb.add_option("--out", args->m_out, "The document file to write")->required();
  return [args](const CProgram& program) { return Import(program, *args); };
}

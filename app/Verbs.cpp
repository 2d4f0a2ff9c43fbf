/*
 * Builds the command line's verb table. For each row, main adds a sub-command and calls the define
 * function at once, before parsing, then keeps the returned runner and calls it only if that verb
 * was parsed.
 */
#include "app/Verbs.h"

namespace
{
// Main also compares these names as text: its --json check has its own list of verb names, so
// renaming "bake" here alone would make --json refuse it.
const CVerb verbs[] = {
    {"info", "List a document's objects, materials, mappings, contents, decals and plug-ins", DefineInfoVerb},
    {"run", "Run a command of a loaded plug-in on a document, by its English name", DefineRunVerb},
    {"bake", "Bake one object's diffuse appearance into an image file (BakeTextures)", DefineBakeVerb},
    {"normalmap", "Write one object's normal map in its texture space", DefineNormalMapVerb},
    {"transfer",
     "Transfer what source objects show onto a target's texture space by ray casting (TransferTextures)",
     DefineTransferVerb},
    {"bake-set", "Run a bake-set recipe: groups transferred, pairs matched by name and objects baked",
     DefineBakeSetVerb},
    {"render", "Draw a document through the display pipeline, with the plug-in's display baking",
     DefineRenderVerb},
    {"lowpoly", "Simplify objects, unwrap them, transfer their maps and export one glTF asset (LowPoly)",
     DefineLowPolyVerb},
    {"export", "Write objects with their baked materials to a glTF 2.0 file (ExportBakedGltf)",
     DefineExportVerb},
    {"properties", "Show the document properties dialog with the plug-in's options page",
     DefinePropertiesVerb},
    {"import", "Write the document that opening a mesh file makes, to start from and edit", DefineImportVerb},
    {"demo", "The main job on the bundled example: bake, normal map, before and after", DefineDemoVerb},
};
} // namespace

std::span<const CVerb> ProgramVerbs()
{
  // The span views the static table without copying it, so it stays valid after the return.
  return verbs;
}

#pragma once
// A bake-set recipe (docs/bake-set.md): one JSON file, "version": 1, naming a document (or
// mesh file), defaults, groups of a target and its sources transferred, pairs matched by name,
// and objects baked. Read with the discipline of documents: a size limit, the JSON reader's
// depth limit, unknown keys refused, every value checked by the door the CLI's flag goes
// through, and every refusal one line with the JSON path ("$.groups[2].maps[0]: no map
// \"curvatur\" (maps: ...)"). Each field has its CLI flag's name (dashes as underscores) and
// meaning; the recipe becomes the arguments of the verbs it stands for.

#include "app/CommandLine.h"
#include "app/TransferRequest.h"

#include <cstddef>
#include <string>
#include <vector>

class CRhinoDoc;

// The largest recipe file read.
inline constexpr std::size_t kMaxRecipeBytes = std::size_t(4) << 20;

// One item of a set, run as the verb it stands for would run it.
struct CBakeSetItem
{
  enum class EKind
  {
    transfer, // a group, or the pairs matched by name: `velmora transfer`
    bake,     // an object baked: `velmora bake`
  };
  EKind m_kind = EKind::transfer;
  std::string m_name; // "Body_low", "match_by_name", "bake Wheel"
  std::string m_path; // the item's JSON path ("$.groups[1]"), for messages
  CTransferArguments m_transfer;
  CObjectImageArguments m_bake;
  // A bake entry's image as given (CheckBakeSet expands m_bake.m_image for its object). An
  // entry's objects are one item each, with the entry's m_path; a set runs the items of one
  // entry that follow one another as one command over them, as `velmora bake --objects` does.
  std::string m_bake_template;
};

struct CBakeSetRecipe
{
  std::string m_document;            // resolved against the recipe's folder
  std::vector<CBakeSetItem> m_items; // in the recipe's order: match_by_name, groups, bake
};

// Where a recipe's outputs go.
struct CBakeSetPaths
{
  std::string m_out_dir;        // outputs relative to this folder; empty: the recipe's folder
  bool m_bAllowOutside = false; // take absolute outputs and ".." that leave the folder
};

// Reads the recipe at `path` into `recipe`. False with the one-line reason, which starts
// with `path` ("sets/a.json: $.version: expected 1"); `recipe` is then unspecified.
bool ReadBakeSetRecipe(const std::string& path, const CBakeSetPaths& paths, CBakeSetRecipe& recipe,
                       std::string& reason);

// Reads recipe `text` as ReadBakeSetRecipe does, relative to `folder`; the reason without
// the file's name.
bool ParseBakeSetRecipe(const std::string& text, const std::string& folder, const CBakeSetPaths& paths,
                        CBakeSetRecipe& recipe, std::string& reason);

// The whole set of `recipe` checked against `doc` before any work, as `velmora bake-set`
// checks it: the objects each item names, each bake entry's template expanded into its path
// (in `recipe`), and every file the set writes (none twice, none over an input, a missing
// folder refused; the files are not checked when `bWrites` is off). Empty when it passes, else
// the one-line reason (an item's starts with its JSON path, "$.groups[1].target: ...") with its
// exit code in `refused_code`. Defined with the verb (app/BakeSetVerb.cpp).
std::string CheckBakeSet(const CRhinoDoc& doc, CBakeSetRecipe& recipe, int& refused_code,
                         bool bWrites = true);

#pragma once
// Several transfer bakes of one run (a group each: a target and its sources) baked side by
// side on the program's pool and told as if they ran one after another: each group's maps
// reach the caller on the calling thread, in group order, after the warnings the group gave
// while it baked, so that files, messages and their order are those of the plain loop.

#include "transfer/TransferBaker.h"

#include <cstddef>
#include <functional>

// Bakes group `group`: a CTransferBaker's BakeMaps with `done`, returning its result.
using CGroupBake = std::function<CTransferResult(std::size_t group, const CTransferBaker::CMapDone& done)>;
// Takes a map of group `group` as CTransferBaker::CMapDone does; false stops the run.
using CGroupTell = std::function<bool(std::size_t group, ETransferMap map, const CTransferResult& result,
                                      CRhinoDib& bitmap, CRhinoFloatImage* unquantised)>;

// Bakes groups 0 .. count - 1 and hands each map to `tell`. With `window` 1 each group is baked
// on the calling thread with `tell` as its done callback; with more, up to `window` groups
// bake at once (their maps held in memory until told), and `bake` runs on other threads
// with the warnings and progress of its thread and its rows held back (CRhinoReportScope),
// so it must not change what another group reads. Stops after the first group whose
// BakeMaps fails or whose map `tell` refuses; the groups baking then are finished and
// dropped. Returns the last group's result (the failed one's, if any).
CTransferResult BakeGroups(std::size_t count, std::size_t window, const CGroupBake& bake,
                           const CGroupTell& tell);

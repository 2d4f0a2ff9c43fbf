#pragma once
// CFrameBakes: the display bakes of one frame, made when the frame opens, side by side on
// the threads of the current task arena (the program's pool), so that a redraw of several
// objects that need bakes waits for them together instead of one after the other. Each
// object's conduit call then takes its bakes from here.
//
// What is baked is what the conduit would bake object by object: the channels that the
// need checkers say each object needs, asked with the records the pipeline starts every
// object with (display-material flag set), at one size; the conduit makes a CFrameBakes
// only when no other conduit sets those records up before it, so they are the records it
// sees. Images, cache entries, bake counts
// and warnings are those of the same bakes made one after the other:
// - each key is computed once, an object's bakes in channel order on one thread (an
//   object's checksum memo is not for concurrent calls);
// - of the bakes that share a cache entry (one size, one key), the first in frame order is
//   the one that writes it; the others run after all the rest, one after the other in
//   frame order, and so read what it stored (or bake again when it could not store);
// - a bake's warnings are kept in the order it gave them and told when its object takes
//   it; the bakes' progress meters make one meter, moved from the thread that made this.
// The document, its objects and their materials are only read meanwhile.

#include "baking/TextureBaker.h"

#include <cstddef>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

class CRhinoDoc;
class CRhinoObject;

class CFrameBakes
{
public:
  // Bakes, before returning, what `objects` (borrowed, in frame order) need of the rows of
  // `channels` (borrowed, outliving this) at width x height pixels; `doc` (borrowed, may be
  // null) is handed to the need checkers.
  CFrameBakes(std::span<const CBakeChannel> channels, const std::vector<const CRhinoObject*>& objects,
              const CRhinoDoc* doc, int width, int height);
  ~CFrameBakes();
  CFrameBakes(const CFrameBakes&) = delete;
  CFrameBakes& operator=(const CFrameBakes&) = delete;

  // Tells the warnings of the bake of channel `channel` (an index of the channels) of
  // `object` made at width x height, then moves it into `result`. False, nothing told and
  // `result` untouched, when no such bake was made or it was taken already.
  bool Take(const CRhinoObject* object, std::size_t channel, int width, int height, CBakeResult& result);

private:
  class CMeter;
  struct CBake;
  // One bake, run with its reports going to it.
  void Run(CBake& bake);

  std::span<const CBakeChannel> m_channels;
  int m_width;
  int m_height;
  std::unique_ptr<CMeter> m_meter;
  // Index object * channel count + channel, in frame order; null where no bake is needed.
  std::vector<std::unique_ptr<CBake>> m_bakes;
  std::unordered_map<const CRhinoObject*, std::size_t> m_object_index;
};

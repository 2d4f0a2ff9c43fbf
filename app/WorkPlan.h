#pragma once
// A run's work as items (one image each: a group's map on a tile) with a cost estimate, and
// their deterministic share among the N shards of a farm's task array: every item in exactly
// one shard, the shards' costs balanced. Pure: no document, no file.
//
// Items come in the run's order (groups in order, then tiles ascending, then maps in the
// group's order); that order breaks every tie, so every shard computes the same plan.

#include <span>
#include <string>
#include <vector>

struct CWorkItem
{
  std::string m_group;  // the target (group) whose texture space the item bakes
  int m_tile = 0;       // the UDIM tile; 0 without tiles
  std::string m_map;    // the map's name
  std::string m_output; // the file the item writes; items that write one file share a shard
  int m_width = 0;      // the image's size in pixels
  int m_height = 0;
  int m_samples = 1; // samples along each side of a pixel (N x N a pixel)
  int m_rays = 1;    // rays a sample casts: a ray count for occlusion-like maps, else 1
};

// The item's estimated cost in rays: texels x samples^2 x rays (at least 1).
double WorkItemCost(const CWorkItem& item);

// The shard (0 to shard_count - 1) of each item, in the items' order. Rules, in turn:
// 1. items that write the same file form one unit (a file is written by one shard only);
// 2. a group's units stay together as one unit when their cost is at most half the ideal
//    shard load (all the cost / shard_count): they share a scene build, and such a bundle
//    moves the largest shard by at most half the ideal;
// 3. longest processing time first: units by cost, largest first (ties: first item first),
//    each to the shard with the least cost so far (ties: the lowest shard).
// The largest shard's cost is then at most the ideal load plus the largest unit's cost.
// `shard_count` must be 1 or more; more shards than units leaves some shards empty.
std::vector<int> AssignShards(std::span<const CWorkItem> items, int shard_count);

#pragma once
// High/low pairs matched by object name: a target is an object named X + the low suffix (X
// not empty), its sources the objects named X + the high suffix, optionally followed by a
// dot and digits ("Body_high", "Body_high.001"). Names are compared exactly, case and all,
// as objects are found by name elsewhere; an object that ends in neither suffix takes no part.

#include <cstddef>
#include <string>
#include <vector>

struct CNameGroup
{
  std::size_t m_target;               // an index into the names
  std::vector<std::size_t> m_sources; // in the names' order; empty: a target without sources
};

struct CNameMatch
{
  std::vector<CNameGroup> m_groups;   // every target, in the names' order
  std::vector<std::size_t> m_orphans; // sources whose X names no target
};

// Matches `names` (an object's name each, in document order; empty names take no part).
CNameMatch MatchByName(const std::vector<std::string>& names, const std::string& low_suffix,
                       const std::string& high_suffix);

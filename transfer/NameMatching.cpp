/*
 * Pairs names in two passes joined by a map from stem to group numbers. The first opens a group
 * per low name, the second adds each high name to the groups of its stem. The first must finish
 * before the second starts, as a source may precede its target.
 */
#include "transfer/NameMatching.h"

#include <algorithm>
#include <map>
#include <optional>

namespace
{
// X of "X<suffix>" or "X<suffix>.NNN" (with bNumbered); nullopt for any other name.
std::optional<std::string> Stem(const std::string& name, const std::string& suffix, bool bNumbered)
{
  std::size_t end = name.size();
  if (bNumbered)
  {
    // "Body_high.001" has its dot at 9, so the suffix is compared at 4 and the stem is "Body".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot + 1 < name.size() &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
      end = dot;
  }
  // The length test comes first: it refuses an empty stem and keeps the unsigned subtraction from
  // wrapping.
  if (end <= suffix.size() || name.compare(end - suffix.size(), suffix.size(), suffix) != 0)
    return std::nullopt;
  return name.substr(0, end - suffix.size());
}
} // namespace

CNameMatch MatchByName(const std::vector<std::string>& names, const std::string& low_suffix,
                       const std::string& high_suffix)
{
  CNameMatch match;
  std::map<std::string, std::vector<std::size_t>> groups_of; // X -> its groups (two targets may share a name)
  for (std::size_t i = 0; i < names.size(); i++)
    if (const std::optional<std::string> stem = Stem(names[i], low_suffix, false))
    {
      groups_of[*stem].push_back(match.m_groups.size());
      match.m_groups.push_back({i, {}});
    }
  for (std::size_t i = 0; i < names.size(); i++)
  {
    const std::optional<std::string> stem = Stem(names[i], high_suffix, true);
    if (!stem) continue;
    const auto groups = groups_of.find(*stem);
    if (groups == groups_of.end()) match.m_orphans.push_back(i);
    for (std::size_t g : groups == groups_of.end() ? std::vector<std::size_t>{} : groups->second)
      match.m_groups[g].m_sources.push_back(i);
  }
  return match;
}

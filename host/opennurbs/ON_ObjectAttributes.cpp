/*
 * Looks up mapping references by plug-in id with a linear search that returns the first match;
 * adding searches first, so repeated calls with one id share an entry.
 */
#include "host/opennurbs/ON_ObjectAttributes.h"

const ON_MappingRef* ON_ObjectRenderingAttributes::MappingRef(const ON_UUID& plugin_id) const
{
  for (const ON_MappingRef& ref : m_mappings)
    if (ref.m_plugin_id == plugin_id) return &ref;
  return nullptr;
}

ON_MappingRef* ON_ObjectRenderingAttributes::MappingRef(const ON_UUID& plugin_id)
{
  // The cast on this selects the const overload; without it the call would recurse into itself.
  return const_cast<ON_MappingRef*>(
      static_cast<const ON_ObjectRenderingAttributes*>(this)->MappingRef(plugin_id));
}

ON_MappingRef* ON_ObjectRenderingAttributes::AddMappingRef(const ON_UUID& plugin_id)
{
  if (ON_MappingRef* ref = MappingRef(plugin_id)) return ref;
  ON_MappingRef& ref = m_mappings.AppendNew();
  ref.m_plugin_id = plugin_id;
  return &ref;
}

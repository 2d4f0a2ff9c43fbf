/*
 * Passes requests to the C heap; size 0 gets one byte from onmalloc but frees the block in
 * onrealloc.
 */
#include "host/opennurbs/ON_Memory.h"

#include <cstdlib>

void* onmalloc(std::size_t size) { return std::malloc(size ? size : 1); }

void* onrealloc(void* memblock, std::size_t size)
{
  if (size == 0)
  {
    std::free(memblock);
    return nullptr;
  }
  return std::realloc(memblock, size);
}

void onfree(void* memblock) { std::free(memblock); }

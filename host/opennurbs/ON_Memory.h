#pragma once
// The library's allocation functions; ON_SimpleArray allocates its block through them.

#include <cstddef>

void* onmalloc(std::size_t size);
// Like realloc; a null `memblock` allocates. Returns null when the memory cannot be had.
void* onrealloc(void* memblock, std::size_t size);
void onfree(void* memblock);

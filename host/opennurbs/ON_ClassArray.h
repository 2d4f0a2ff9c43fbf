/*
 * Wraps a std::vector behind int indices. operator[] checks its range by assert alone, while At
 * answers a bad index with null and Remove ignores it. Growing the array may move its elements, so
 * references from AppendNew or At must not be kept across an Append.
 */
#pragma once
// ON_ClassArray: an array of class values (textures, mapping references) that are
// copied with their own copy operations. Remove closes the gap.

#include <cassert>
#include <utility>
#include <vector>

template <class T> class ON_ClassArray
{
public:
  int Count() const { return static_cast<int>(m_a.size()); }
  T& operator[](int i)
  {
    assert(i >= 0 && i < Count());
    return m_a[static_cast<std::size_t>(i)];
  }
  const T& operator[](int i) const
  {
    assert(i >= 0 && i < Count());
    return m_a[static_cast<std::size_t>(i)];
  }
  T* At(int i) { return (i >= 0 && i < Count()) ? &m_a[static_cast<std::size_t>(i)] : nullptr; }
  const T* At(int i) const { return (i >= 0 && i < Count()) ? &m_a[static_cast<std::size_t>(i)] : nullptr; }
  void Append(const T& x) { m_a.push_back(x); }
  T& AppendNew() { return m_a.emplace_back(); }
  void Remove(int i)
  {
    if (i >= 0 && i < Count()) m_a.erase(m_a.begin() + i);
  }
  void Empty() { m_a.clear(); }
  // clear() would keep the capacity; swapping with an empty temporary gives the block back.
  void Destroy() { std::vector<T>().swap(m_a); }
  auto begin() { return m_a.begin(); }
  auto end() { return m_a.end(); }
  auto begin() const { return m_a.begin(); }
  auto end() const { return m_a.end(); }

private:
  std::vector<T> m_a;
};

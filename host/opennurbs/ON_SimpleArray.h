#pragma once
// ON_SimpleArray: a growable array of plain values (numbers, points, pointers) that are
// copied bytewise. Growth rule: an append to a full array raises the capacity to 4 when
// it was below 2, else doubles it; new slots are zeroed. The array owns its block only:
// Destroy() and the destructor never delete what stored pointers point to.
// Sixteen bytes on a 64-bit machine; an empty array allocates nothing.

#include "host/opennurbs/ON_Memory.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

template <class T> class ON_SimpleArray
{
  static_assert(std::is_trivially_copyable_v<T>, "ON_SimpleArray holds plain values only");

public:
  ON_SimpleArray() = default;
  explicit ON_SimpleArray(int initial_capacity) { SetCapacity(initial_capacity); }
  ON_SimpleArray(const ON_SimpleArray& src) { *this = src; }
  ON_SimpleArray(ON_SimpleArray&& src) noexcept
      : m_a(src.m_a), m_count(src.m_count), m_capacity(src.m_capacity)
  {
    src.m_a = nullptr;
    src.m_count = src.m_capacity = 0;
  }
  ~ON_SimpleArray() { onfree(m_a); }

  ON_SimpleArray& operator=(const ON_SimpleArray& src)
  {
    if (this != &src)
    {
      m_count = 0;
      if (src.m_count > m_capacity) SetCapacity(src.m_count);
      if (src.m_count > 0 && m_capacity >= src.m_count)
      {
        std::memcpy(static_cast<void*>(m_a), src.m_a, sizeof(T) * src.m_count);
        m_count = src.m_count;
      }
    }
    return *this;
  }
  ON_SimpleArray& operator=(ON_SimpleArray&& src) noexcept
  {
    if (this != &src)
    {
      onfree(m_a);
      m_a = src.m_a;
      m_count = src.m_count;
      m_capacity = src.m_capacity;
      src.m_a = nullptr;
      src.m_count = src.m_capacity = 0;
    }
    return *this;
  }

  int Count() const { return m_count; }
  unsigned int UnsignedCount() const { return static_cast<unsigned int>(m_count); }
  int Capacity() const { return m_capacity; }
  std::size_t SizeOfArray() const { return sizeof(T) * static_cast<std::size_t>(m_capacity); }

  T& operator[](int i)
  {
    assert(i >= 0 && i < m_count);
    return m_a[i];
  }
  const T& operator[](int i) const
  {
    assert(i >= 0 && i < m_count);
    return m_a[i];
  }
  // Null when the index is outside 0..Count()-1.
  T* At(int i) { return (i >= 0 && i < m_count) ? m_a + i : nullptr; }
  const T* At(int i) const { return (i >= 0 && i < m_count) ? m_a + i : nullptr; }
  T* Array() { return m_a; }
  const T* Array() const { return m_a; }
  T* First() { return m_count > 0 ? m_a : nullptr; }
  T* Last() { return m_count > 0 ? m_a + (m_count - 1) : nullptr; }
  T* begin() { return m_a; }
  T* end() { return m_a + m_count; }
  const T* begin() const { return m_a; }
  const T* end() const { return m_a + m_count; }

  // Appends a copy of x. Does nothing when the block cannot grow.
  void Append(const T& x)
  {
    if (m_count == m_capacity)
    {
      const T copy = x; // x may live in this array's block
      if (!Grow()) return;
      m_a[m_count++] = copy;
      return;
    }
    m_a[m_count++] = x;
  }
  // Appends count values from p; p may point into this array's block.
  void Append(int count, const T* p)
  {
    if (count <= 0 || !p) return;
    if (std::less_equal<const T*>()(m_a, p) && std::less<const T*>()(p, m_a + m_capacity))
    {
      ON_SimpleArray copy(count); // growing would move the source
      if (copy.m_capacity != count) return;
      std::memcpy(static_cast<void*>(copy.m_a), p, sizeof(T) * static_cast<std::size_t>(count));
      Append(count, copy.m_a);
      return;
    }
    for (int i = 0; i < count; i++)
      Append(p[i]);
  }
  // A new zeroed element at the end; null when the block cannot grow.
  T* AppendNew()
  {
    if (m_count == m_capacity && !Grow()) return nullptr;
    std::memset(static_cast<void*>(m_a + m_count), 0, sizeof(T));
    return m_a + m_count++;
  }
  void Insert(int i, const T& x)
  {
    if (i < 0 || i > m_count) return;
    const T copy = x;
    if (m_count == m_capacity && !Grow()) return;
    std::memmove(static_cast<void*>(m_a + i + 1), m_a + i, sizeof(T) * (m_count - i));
    m_a[i] = copy;
    m_count++;
  }
  // Removes element i and closes the gap.
  void Remove(int i)
  {
    if (i < 0 || i >= m_count) return;
    std::memmove(static_cast<void*>(m_a + i), m_a + i + 1, sizeof(T) * (m_count - 1 - i));
    m_count--;
    std::memset(static_cast<void*>(m_a + m_count), 0, sizeof(T));
  }
  // Index of the first element equal to x (bytewise), or -1 when absent.
  int Search(const T& x) const
  {
    for (int i = 0; i < m_count; i++)
      if (std::memcmp(&m_a[i], &x, sizeof(T)) == 0) return i;
    return -1;
  }
  // Sorts with a qsort-style comparison; false for a null comparison.
  bool QuickSort(int (*compare)(const T*, const T*))
  {
    if (!compare) return false;
    if (m_count > 1)
      std::qsort(m_a, static_cast<std::size_t>(m_count), sizeof(T),
                 reinterpret_cast<int (*)(const void*, const void*)>(compare));
    return true;
  }
  void Zero()
  {
    if (m_a) std::memset(static_cast<void*>(m_a), 0, SizeOfArray());
  }
  // Count 0, block kept.
  void Empty() { m_count = 0; }
  // Count 0, block freed. Pointees are never deleted.
  void Destroy()
  {
    onfree(m_a);
    m_a = nullptr;
    m_count = m_capacity = 0;
  }
  // Sets the capacity exactly (new slots zeroed); a smaller capacity drops elements.
  void SetCapacity(int capacity)
  {
    if (capacity <= 0)
    {
      Destroy();
      return;
    }
    if (capacity == m_capacity) return;
    T* a = static_cast<T*>(onrealloc(m_a, sizeof(T) * static_cast<std::size_t>(capacity)));
    if (!a) return;
    if (capacity > m_capacity)
      std::memset(static_cast<void*>(a + m_capacity), 0, sizeof(T) * (capacity - m_capacity));
    m_a = a;
    m_capacity = capacity;
    if (m_count > capacity) m_count = capacity;
  }
  void Reserve(int capacity)
  {
    if (capacity > m_capacity) SetCapacity(capacity);
  }
  // Sets the count within the capacity (growing it when needed); new elements are zero.
  void SetCount(int count)
  {
    if (count < 0) count = 0;
    Reserve(count);
    if (count <= m_capacity) m_count = count;
  }

private:
  bool Grow()
  {
    const int capacity = m_capacity < 2 ? 4 : 2 * m_capacity;
    SetCapacity(capacity);
    return m_capacity == capacity;
  }

  T* m_a = nullptr;
  int m_count = 0;
  int m_capacity = 0;
};

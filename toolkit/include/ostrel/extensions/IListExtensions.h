/// \file
/// List helpers: add without duplicates (safe to call from several threads on one list),
/// move an element to the front, and shuffle in place.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <random>
#include <utility>
#include <vector>
#include "engine/Exception.h"

namespace Ostrel::ToolkitLibrary::IListExtensions {

/// One lock for every list: AddIfNew and AddRangeIfNew of any list serialise on it.
/// Re-entrant, because AddRangeIfNew calls AddIfNew while holding it.
inline std::recursive_mutex _lockObj;

/// Appends `item` unless the list already holds an equal one; true when appended.
template <class T, class A, class U>
bool AddIfNew(std::vector<T, A>& sourceList, U&& item) {
  std::lock_guard lock(_lockObj);
  if (std::find(sourceList.begin(), sourceList.end(), item) != sourceList.end()) return false;
  sourceList.push_back(std::forward<U>(item));
  return true;
}

/// AddIfNew for each item of `newItems`, in order.
template <class T, class A, class R>
void AddRangeIfNew(std::vector<T, A>& sourceList, const R& newItems) {
  std::lock_guard lock(_lockObj);
  for (const auto& item : newItems) AddIfNew(sourceList, item);
}

/// The element at `index` goes to position 0; the ones before it move one place back.
template <class T, class A>
void MoveToTop(std::vector<T, A>& list, std::size_t index) {
  if (index >= list.size())
    throw engine::ArgumentException("Index " + std::to_string(index) + " is out of range for a list of " +
                                    std::to_string(list.size()));
  std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(index),
              list.begin() + static_cast<std::ptrdiff_t>(index) + 1);
}

/// Fisher-Yates from the end, drawing k in [0, n) from `rng`; lists of 0 or 1 elements
/// draw nothing.
template <class T, class A, class Rng>
void Shuffle(std::vector<T, A>& list, Rng& rng) {
  std::size_t n = list.size();
  while (n > 1) {
    std::uniform_int_distribution<std::size_t> pick(0, n - 1);
    std::size_t k = pick(rng);
    --n;
    using std::swap;
    swap(list[k], list[n]);
  }
}
/// With a new generator seeded from the clock for this call.
template <class T, class A>
void Shuffle(std::vector<T, A>& list) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  Shuffle(list, rng);
}

}  // namespace Ostrel::ToolkitLibrary::IListExtensions

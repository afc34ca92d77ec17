#pragma once
// Sorting an editor's records: by a key in the chosen direction, ties broken by a second rule,
// records equal on both keeping their order.
#include <algorithm>
#include <string>
#include <string_view>

#include "library/list_editor_base.h"

namespace library::order {

// ASCII lower case (names and authors compare without case).
inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

template <class T>
bool in_direction(const T& a, const T& b, bool ascending) {
  return ascending ? a < b : b < a;
}

// A tie rule: by `key`, always ascending.
template <class Key>
auto ascending(Key key) {
  return [key](const RecordPtr& a, const RecordPtr& b) { return key(a) < key(b); };
}

template <class Key, class Tie>
void sort_by(RecordList& items, bool ascending, Key key, Tie tie) {
  std::stable_sort(items.begin(), items.end(), [&](const RecordPtr& a, const RecordPtr& b) {
    const auto ka = key(a), kb = key(b);
    if (ka != kb) return in_direction(ka, kb, ascending);
    return tie(a, b);
  });
}

}  // namespace library::order

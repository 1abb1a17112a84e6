// A read-only view of a property list, for a program that only looks values
// up once (the filter's table file): the same check and the same values as
// CFPropertyListCreateWithData, without building an object for every entry.
#ifndef TESSARO_CF_PLIST_VIEW_H
#define TESSARO_CF_PLIST_VIEW_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "cf.h"

namespace tessaro_plist {

enum class Kind : uint8_t { kString, kInteger, kReal, kBoolean, kDate, kData, kArray, kDictionary };

struct Node {
  Kind kind;
  bool truth;     // a boolean's value
  bool lossy;     // a string CFStringGetCString gives no UTF-8 for (text empty)
  uint32_t next;  // index of the first node after this one and its contents
  uint32_t count;        // entries of an array or dictionary
  std::string_view key;  // the key under its dictionary, as UTF-8
  // A string as UTF-8, as CFStringGetCString gives it; a number's text.
  std::string_view text;
};

class View {
 public:
  // Reads a property list (XML or binary). False,
  // with `why`, when CFPropertyListCreateWithData would refuse it.
  bool Read(std::string bytes, std::string *why);
  // Reads the file at path; false with `why` when it cannot be read.
  bool ReadFile(const std::string &path, std::string *why);

  const Node *Root() const { return nodes_.empty() ? nullptr : &nodes_[0]; }
  // The value under key in a dictionary (the last of equal keys, as a
  // dictionary keeps it); NULL when there is none or node is no dictionary.
  const Node *Value(const Node *dictionary, std::string_view key) const;
  // The value under key when it is of kind, else NULL.
  const Node *Value(const Node *dictionary, std::string_view key, Kind kind) const;
  // An array's entry at index (NULL past the end or for another kind).
  const Node *At(const Node *array, size_t index) const;
  const Node *At(const Node *array, size_t index, Kind kind) const;

 private:
  friend class ViewBuilder;
  std::string bytes_;
  std::vector<Node> nodes_;
  std::deque<std::string> texts_;  // texts that differ from their bytes
};

// A number's value as CFNumberGetValue gives it from the list's CFNumber.
bool NumberValue(const Node *number, CFNumberType type, void *value);

}  // namespace tessaro_plist

#endif

#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

namespace strings {

// Every piece between separators, empty ones included: "a,,b," -> {"a", "", "b", ""}.
std::vector<std::string> Split(std::string_view s, char separator);
// Removes white space at both ends: ASCII and the Unicode spaces and line breaks in UTF-8.
std::string Trim(std::string_view s);
std::string Join(const std::vector<std::string>& pieces, std::string_view separator);

}  // namespace strings

// A set of strings that keeps the order they were first added in. Comparison is exact.
class OrderedStringSet {
  public:
    using const_iterator = std::list<std::string>::const_iterator;
    using iterator = const_iterator;

    OrderedStringSet() = default;
    OrderedStringSet(const OrderedStringSet& other);
    OrderedStringSet& operator=(const OrderedStringSet& other);
    OrderedStringSet(OrderedStringSet&& other) noexcept;
    OrderedStringSet& operator=(OrderedStringSet&& other) noexcept;

    // True when the value was not there before.
    bool Add(std::string value);
    bool Contains(std::string_view value) const;
    bool Remove(std::string_view value);
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void Clear();

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

  private:
    // The index keys view the strings held by the list, whose nodes never move.
    std::list<std::string> items_;
    std::unordered_map<std::string_view, const_iterator> index_;
};

}  // namespace engine

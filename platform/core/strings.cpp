#include "platform/core/strings.h"

#include <array>

namespace engine {

namespace strings {

std::vector<std::string> Split(std::string_view s, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t at = s.find(separator, start);
        if (at == std::string_view::npos) {
            // After a separator in the last position start equals s.size(), where substr still
            // gives an empty piece: "a," finds 1, sets start to 2 and ends with "".
            pieces.emplace_back(s.substr(start));
            return pieces;
        }
        pieces.emplace_back(s.substr(start, at - start));
        start = at + 1;
    }
}

namespace {

bool IsAsciiSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// UTF-8 forms of the non-ASCII white space characters.
constexpr std::array<std::string_view, 19> kUnicodeSpaces = {
    "\xC2\x85",      // U+0085
    "\xC2\xA0",      // U+00A0
    "\xE1\x9A\x80",  // U+1680
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A",  // U+2000..U+200A
    "\xE2\x80\xA8",  // U+2028
    "\xE2\x80\xA9",  // U+2029
    "\xE2\x80\xAF",  // U+202F
    "\xE2\x81\x9F",  // U+205F
    "\xE3\x80\x80",  // U+3000
};

// Each form starts with a lead byte, so a match is always a whole character: a lead byte never
// sits inside another sequence.
size_t SpaceAtStart(std::string_view s) {
    if (s.empty())
        return 0;
    if (IsAsciiSpace(static_cast<unsigned char>(s.front())))
        return 1;
    for (std::string_view space : kUnicodeSpaces) {
        if (s.starts_with(space))
            return space.size();
    }
    return 0;
}

// Testing the last byte alone is enough for ASCII, because such a byte never occurs inside a
// multi-byte UTF-8 sequence.
size_t SpaceAtEnd(std::string_view s) {
    if (s.empty())
        return 0;
    if (IsAsciiSpace(static_cast<unsigned char>(s.back())))
        return 1;
    for (std::string_view space : kUnicodeSpaces) {
        if (s.ends_with(space))
            return space.size();
    }
    return 0;
}

}  // namespace

std::string Trim(std::string_view s) {
    // Each pass shortens s by at least one byte and an empty view gives 0, so the loop ends even
    // when the text is all white space.
    while (size_t n = SpaceAtStart(s)) {
        s.remove_prefix(n);
    }
    while (size_t n = SpaceAtEnd(s)) {
        s.remove_suffix(n);
    }
    return std::string(s);
}

std::string Join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += separator;
        out += pieces[i];
    }
    return out;
}

}  // namespace strings

OrderedStringSet::OrderedStringSet(const OrderedStringSet& other) {
    // The items are added again because the other index holds views and iterators into the other
    // list.
    for (const std::string& item : other) {
        Add(item);
    }
}

OrderedStringSet& OrderedStringSet::operator=(const OrderedStringSet& other) {
    if (this != &other) {
        // The copy is built first, so if it throws this set is unchanged.
        OrderedStringSet copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Swapping lists keeps their nodes, so the index stays valid.
OrderedStringSet::OrderedStringSet(OrderedStringSet&& other) noexcept {
    items_.swap(other.items_);
    index_.swap(other.index_);
}

OrderedStringSet& OrderedStringSet::operator=(OrderedStringSet&& other) noexcept {
    if (this != &other) {
        // Emptying this set before the swap leaves the other one empty. For a self-move it would
        // lose the contents, hence the test above.
        Clear();
        items_.swap(other.items_);
        index_.swap(other.index_);
    }
    return *this;
}

bool OrderedStringSet::Add(std::string value) {
    if (index_.contains(value))
        return false;
    items_.push_back(std::move(value));
    // The key has to view the string in the node, not the parameter, which has been moved from.
    const const_iterator it = std::prev(items_.end());
    index_.emplace(std::string_view(*it), it);
    return true;
}

bool OrderedStringSet::Contains(std::string_view value) const {
    return index_.contains(value);
}

bool OrderedStringSet::Remove(std::string_view value) {
    const auto found = index_.find(value);
    if (found == index_.end())
        return false;
    const const_iterator it = found->second;
    // The index entry goes first because its key views the string in the node. The value may view
    // that string too, so it is not read after the lookup.
    index_.erase(found);
    items_.erase(it);
    return true;
}

void OrderedStringSet::Clear() {
    index_.clear();
    items_.clear();
}

}  // namespace engine

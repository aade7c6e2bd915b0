#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

namespace format_detail {
// Enums that name their values through an EnumName(E) found by argument-dependent lookup.
template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { EnumName(e) } -> std::convertible_to<std::string_view>;
};
}  // namespace format_detail

// One argument of Format. Text arguments are viewed, not copied: it lives only for the call.
class FormatArg {
  public:
    FormatArg(int v) : kind_(Kind::Signed), signed_(v) {}
    FormatArg(long v) : kind_(Kind::Signed), signed_(v) {}
    FormatArg(long long v) : kind_(Kind::Signed), signed_(v) {}
    FormatArg(unsigned v) : kind_(Kind::Unsigned), unsigned_(v) {}
    FormatArg(unsigned long v) : kind_(Kind::Unsigned), unsigned_(v) {}
    FormatArg(unsigned long long v) : kind_(Kind::Unsigned), unsigned_(v) {}
    FormatArg(float v) : kind_(Kind::Float), float_(v) {}
    FormatArg(double v) : kind_(Kind::Double), double_(v) {}
    FormatArg(long double v) : kind_(Kind::Double), double_(static_cast<double>(v)) {}
    FormatArg(bool v) : kind_(Kind::Bool), signed_(v ? 1 : 0) {}
    FormatArg(char v) : kind_(Kind::Char), char_(v) {}
    FormatArg(const char* v) : kind_(Kind::Text), text_(v != nullptr ? v : "") {}
    FormatArg(const std::string& v) : kind_(Kind::Text), text_(v) {}
    FormatArg(std::string_view v) : kind_(Kind::Text), text_(v) {}
    // Other pointers would print as True: refuse them.
    FormatArg(const void*) = delete;

    template <typename E>
    requires std::is_enum_v<E> FormatArg(E v) : kind_(Kind::Signed) {
        using U = std::underlying_type_t<E>;
        if constexpr (std::is_signed_v<U>) {
            signed_ = static_cast<long long>(v);
        } else {
            kind_ = Kind::Unsigned;
            unsigned_ = static_cast<unsigned long long>(v);
        }
        if constexpr (format_detail::NamedEnum<E>) {
            name_ = std::string(std::string_view(EnumName(v)));
            named_ = true;
        }
    }

    // Appends the value written by a format string such as "N0", "F2", "D3" or "" (plain).
    // Returns false, appending nothing, when the format string does not apply to the value.
    bool AppendTo(std::string& out, std::string_view fmt) const;

  private:
    enum class Kind { Signed, Unsigned, Float, Double, Bool, Char, Text };
    Kind kind_;
    long long signed_ = 0;
    unsigned long long unsigned_ = 0;
    float float_ = 0;
    double double_ = 0;
    char char_ = 0;
    bool named_ = false;
    std::string_view text_;
    std::string name_;
};

// Composite formatting: "{0}", "{1:N0}", "{0,8:F2}", "{{" and "}}". A placeholder that is
// malformed, names a missing argument or has a format string that does not apply is kept as
// written.
std::string FormatArgs(std::string_view pattern, std::span<const FormatArg> args);

template <typename... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatArgs(pattern, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatArgs(pattern, std::span<const FormatArg>(list));
    }
}

// One number with a format string, e.g. FormatNumber(50000, "N0") -> "50,000". An empty or
// unknown format string gives the plain form.
std::string FormatNumber(double value, std::string_view fmt);

}  // namespace engine

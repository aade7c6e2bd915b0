/*
 * Turns numbers, text and other arguments into text and fills them into patterns such as
 * "{0,8:N2}". FormatArgs scans the pattern and has FormatArg::AppendTo write each argument;
 * numbers pass through Decimal, a digit string with a decimal point position, so that rounding and
 * layout work on decimal digits and not on binary fractions. Separators come from the current
 * culture. Bad input isn't an error: a placeholder that can't be filled stays in the output as
 * written.
 */
#include "platform/core/format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/core/culture.h"

namespace engine {
namespace {

// A number as decimal digits: value = 0.digits x 10^point. No leading zeros; zero has no
// digits.
struct Decimal {
    bool negative = false;
    std::string digits;
    // 12.5 is digits "125" with point 2, and 0.05 is digits "5" with point -1.
    int point = 0;

    bool IsZero() const { return digits.empty(); }
};

// Restores the form the other functions rely on. "00120" with point 5 loses two leading zeros and
// becomes "12" with point 3, which is still 120. Zero keeps its `negative` flag, so writers test
// IsZero before they put a sign.
void TrimZeros(Decimal& d) {
    size_t lead = d.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    d.digits.erase(0, lead);
    d.point -= static_cast<int>(lead);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
}

Decimal FromUnsigned(unsigned long long value, bool negative) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Decimal d{negative, std::string(buffer, end), static_cast<int>(end - buffer)};
    TrimZeros(d);
    return d;
}

Decimal FromSigned(long long value) {
    // Negating through unsigned keeps the lowest value in range.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    return FromUnsigned(magnitude, value < 0);
}

// The shortest digits that read back as the same value of its own type. Finite values only.
template <typename T>
Decimal FromFloating(T value) {
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<size_t>(end - buffer));
    Decimal d;
    if (!text.empty() && text.front() == '-') {
        d.negative = true;
        text.remove_prefix(1);
    }
    // For 12.5 the text is "1.25e+01": the digits are "125" and the exponent 1 becomes point 2,
    // because Decimal puts its point before the first digit.
    size_t e = text.find('e');
    for (char c : text.substr(0, e)) {
        if (c != '.')
            d.digits += c;
    }
    int exponent = 0;
    std::string_view exponent_text = text.substr(e + 1);
    // from_chars accepts a minus sign but not a plus.
    if (!exponent_text.empty() && exponent_text.front() == '+')
        exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    d.point = exponent + 1;
    TrimZeros(d);
    return d;
}

// Rounds to a number of decimals, halves away from zero.
void RoundToDecimals(Decimal& d, int decimals) {
    if (d.IsZero())
        return;
    // The number of digits that survive. 2.675 to two decimals has point 1, so 3 stay, and the
    // fourth, a 5, rounds it up to 2.68.
    const long keep = static_cast<long>(d.point) + decimals;
    if (keep >= static_cast<long>(d.digits.size()))
        return;
    // The first digit is at least one place beyond the digit that decides, so the value is under
    // half a unit: 0.004 to one decimal becomes zero. With exactly 0 digits kept it can still
    // round up, as 0.06 does to 0.1.
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        size_t i = d.digits.size();
        // Carries through nines. 9.99 to one decimal keeps "99", which turns into "00"; the carry
        // then runs off the front, and a 1 is inserted with the point moved, giving 10.
        while (i > 0 && d.digits[i - 1] == '9') {
            d.digits[--i] = '0';
        }
        if (i == 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[i - 1];
        }
    }
    TrimZeros(d);
}

// Positions outside the stored digits read as zero. This brings back trimmed trailing zeros and
// the zeros right after the decimal point of small values.
char DigitAt(const Decimal& d, long index) {
    if (index < 0 || index >= static_cast<long>(d.digits.size()))
        return '0';
    return d.digits[static_cast<size_t>(index)];
}

// Writes a rounded number with exactly that many decimals; group 0 means no grouping.
void AppendFixed(std::string& out, Decimal d, int decimals, char group, char decimal) {
    // Rounding comes before the sign, so -0.004 with two decimals is written "0.00" and not
    // "-0.00". `d` is a copy, so the caller's number stays as it was.
    RoundToDecimals(d, decimals);
    if (d.negative && !d.IsZero())
        out += '-';
    // At least one whole digit is written, so 0.5 gets its leading zero.
    const long whole = std::max(d.point, 1);
    for (long i = 0; i < whole; ++i) {
        // Puts a separator where the digits still to come are a multiple of three: of the 7 in
        // 1234567, before the second and the fifth, which groups it as 1, 234, 567.
        if (group != 0 && i > 0 && (whole - i) % 3 == 0)
            out += group;
        out += d.point > 0 ? DigitAt(d, i) : '0';
    }
    if (decimals > 0) {
        out += decimal;
        for (long i = 0; i < decimals; ++i) {
            // For 0.05, point is -1, so the first decimal reads index -1 and gives 0, and the
            // second reads index 0 and gives 5.
            out += DigitAt(d, static_cast<long>(d.point) + i);
        }
    }
}

// The plain form of a floating value: all its shortest digits, switching to an exponent for
// very large or small values.
void AppendPlain(std::string& out, const Decimal& d, int max_whole_digits, char decimal) {
    if (d.IsZero()) {
        out += '0';
        return;
    }
    // 0.0001 has point -3 and is written out, while 0.00001 has point -4 and becomes 1E-05. With a
    // limit of 7, 12345678 has point 8 and also gets an exponent.
    if (d.point > max_whole_digits || d.point < -3) {
        if (d.negative)
            out += '-';
        out += d.digits[0];
        if (d.digits.size() > 1) {
            out += decimal;
            out.append(d.digits, 1);
        }
        const int exponent = d.point - 1;
        out += exponent < 0 ? "E-" : "E+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
        return;
    }
    // Just enough decimals for the stored digits, one for 12.5 and none for 1200, so AppendFixed
    // has nothing to round away.
    const int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.point);
    AppendFixed(out, d, decimals, 0, decimal);
}

struct NumberFormat {
    char letter = 0;  // 0 for the plain form
    std::optional<int> precision;
};

// An empty text is valid and means the plain form; nullopt means the format isn't supported.
std::optional<NumberFormat> ParseNumberFormat(std::string_view text) {
    NumberFormat fmt;
    if (text.empty())
        return fmt;
    // Setting this bit turns an ASCII capital into its small letter, so "N2" and "n2" are the
    // same.
    const char letter = static_cast<char>(text[0] | 0x20);
    if (letter != 'n' && letter != 'f' && letter != 'd' && letter != 'g')
        return std::nullopt;
    fmt.letter = letter;
    text.remove_prefix(1);
    if (text.empty())
        return fmt;
    // Two digits at most, which caps the precision at 99.
    if (text.size() > 2)
        return std::nullopt;
    int precision = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        precision = precision * 10 + (c - '0');
    }
    fmt.precision = precision;
    return fmt;
}

// max_whole_digits is 0 for integer types, else where floating values switch to an exponent.
bool AppendNumber(std::string& out, const Decimal& d, bool integral, int max_whole_digits,
                  const NumberFormat& fmt) {
    const Culture& culture = Culture::Current();
    switch (fmt.letter) {
        case 'n':
            AppendFixed(out, d, fmt.precision.value_or(2), culture.group_separator,
                        culture.decimal_separator);
            return true;
        case 'f':
            AppendFixed(out, d, fmt.precision.value_or(2), 0, culture.decimal_separator);
            return true;
        case 'd': {
            if (!integral)
                return false;
            if (d.negative && !d.IsZero())
                out += '-';
            const int width = std::max(d.point, 1);
            // Here the precision is a minimum digit count: 7 with D3 gets two zeros in front, and
            // the minus sign isn't counted.
            for (int i = width; i < fmt.precision.value_or(1); ++i) {
                out += '0';
            }
            for (int i = 0; i < width; ++i) {
                out += DigitAt(d, i);
            }
            return true;
        }
        case 'g':
            // The general form takes no precision; without one it is written like the plain form.
            if (fmt.precision)
                return false;
            [[fallthrough]];
        default:
            if (max_whole_digits == 0) {
                AppendFixed(out, d, 0, 0, culture.decimal_separator);
            } else {
                AppendPlain(out, d, max_whole_digits, culture.decimal_separator);
            }
            return true;
    }
}

template <typename T>
bool AppendFloating(std::string& out, T value, const NumberFormat& fmt) {
    // NaN and infinity have no digits, so they must be dealt with before FromFloating. The "d"
    // format refuses them as it does fractions.
    if (std::isnan(value)) {
        if (fmt.letter == 'd')
            return false;
        out += "NaN";
        return true;
    }
    if (std::isinf(value)) {
        if (fmt.letter == 'd')
            return false;
        out += value < 0 ? "-Infinity" : "Infinity";
        return true;
    }
    const Decimal d = FromFloating(value);
    // No digits lie beyond the point: 1200 is "12" with point 4 and passes, 12.5 is "125" with
    // point 2 and doesn't.
    const bool integral = d.point >= static_cast<int>(d.digits.size());
    const int max_whole_digits = std::is_same_v<T, float> ? 7 : 15;
    return AppendNumber(out, d, integral, max_whole_digits, fmt);
}

// Counts code points, so padding lines up UTF-8 text.
size_t TextWidth(std::string_view text) {
    size_t width = 0;
    for (unsigned char c : text) {
        // UTF-8 continuation bytes have the top bits 10 and are passed over, so a two-byte letter
        // such as "ü" counts once.
        if ((c & 0xC0) != 0x80)
            ++width;
    }
    return width;
}

}  // namespace

// Returns false when the format doesn't suit the value, and then has appended nothing.
// FormatNumber relies on that to try again with the same string.
bool FormatArg::AppendTo(std::string& out, std::string_view format_text) const {
    switch (kind_) {
        case Kind::Bool:
            out += signed_ != 0 ? "True" : "False";
            return true;
        case Kind::Char:
            out += char_;
            return true;
        case Kind::Text:
            out += text_;
            return true;
        default:
            break;
    }
    const std::optional<NumberFormat> fmt = ParseNumberFormat(format_text);
    if (named_) {
        const char letter = format_text.empty() ? 'g' : static_cast<char>(format_text[0] | 0x20);
        // A named value is written by name for an empty format or a lone "g" or "f" in either
        // case. Other formats, such as "D", go on to write its number.
        if (format_text.size() <= 1 && (letter == 'g' || letter == 'f')) {
            out += name_;
            return true;
        }
    }
    if (!fmt)
        return false;
    switch (kind_) {
        case Kind::Signed:
            return AppendNumber(out, FromSigned(signed_), true, 0, *fmt);
        case Kind::Unsigned:
            return AppendNumber(out, FromUnsigned(unsigned_, false), true, 0, *fmt);
        case Kind::Float:
            return AppendFloating(out, float_, *fmt);
        default:
            return AppendFloating(out, double_, *fmt);
    }
}

std::string FormatArgs(std::string_view pattern, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16 * args.size());
    const size_t n = pattern.size();
    // Reads a run of digits and moves `j` past it. Fails when there is no digit, or when another
    // one follows after `max_digits`, so an overlong number is refused rather than split. The
    // limits also keep `value` from overflowing.
    auto digits = [&](size_t& j, size_t max_digits, long& value) {
        const size_t start = j;
        value = 0;
        while (j < n && j - start < max_digits && pattern[j] >= '0' && pattern[j] <= '9') {
            value = value * 10 + (pattern[j++] - '0');
        }
        return j > start && (j >= n || pattern[j] < '0' || pattern[j] > '9');
    };
    size_t i = 0;
    while (i < n) {
        const char c = pattern[i];
        // A doubled brace gives one, and a single stray one is copied as it is.
        if (c == '}') {
            out += '}';
            i += (i + 1 < n && pattern[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && pattern[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // {index[,width][:format]}
        size_t j = i + 1;
        long index = 0;
        long width = 0;
        bool left = false;
        bool ok = digits(j, 6, index);
        if (ok && j < n && pattern[j] == ',') {
            ++j;
            if (j < n && pattern[j] == '-') {
                left = true;
                ++j;
            }
            ok = digits(j, 4, width);
        }
        std::string_view fmt;
        if (ok && j < n && pattern[j] == ':') {
            const size_t start = ++j;
            while (j < n && pattern[j] != '}' && pattern[j] != '{') {
                ++j;
            }
            fmt = pattern.substr(start, j - start);
        }
        // Not a valid placeholder: only the brace is copied and scanning resumes right after it,
        // so in "{x {0}" the later placeholder is still filled.
        if (!ok || j >= n || pattern[j] != '}') {
            out += '{';
            ++i;
            continue;
        }
        const std::string_view placeholder = pattern.substr(i, j + 1 - i);
        i = j + 1;
        std::string piece;
        // The argument goes to a separate string first, because its width must be known before any
        // padding on the left is written.
        if (static_cast<size_t>(index) >= args.size() ||
            !args[static_cast<size_t>(index)].AppendTo(piece, fmt)) {
            out += placeholder;
            continue;
        }
        const size_t piece_width = TextWidth(piece);
        // The width is a minimum: 42 in "{0,5}" gets three spaces in front, in "{0,-5}" three
        // behind, and longer text isn't cut.
        const size_t pad =
            static_cast<size_t>(width) > piece_width ? static_cast<size_t>(width) - piece_width : 0;
        if (!left)
            out.append(pad, ' ');
        out += piece;
        if (left)
            out.append(pad, ' ');
    }
    return out;
}

std::string FormatNumber(double value, std::string_view fmt) {
    std::string out;
    const FormatArg arg(value);
    // A refused format falls back to the plain form, so the caller gets the number and not an
    // empty string.
    if (!arg.AppendTo(out, fmt))
        arg.AppendTo(out, "");
    return out;
}

}  // namespace engine

/*
 * Turns a JSON value into text through one recursive writer, and rounds numbers for generated
 * data. DumpAssetJson starts Write at column 0; Write tries a value on one line first, then packs
 * lists of numbers, then falls back to one entry a line and calls itself for each. The output
 * gathers in one string passed by reference.
 */
#include "tools/town_builder/asset_json.h"

#include <cmath>

namespace game {
namespace {

constexpr size_t kWidth = 100;

// Nesting below a value: 0 for a scalar.
int Depth(const Json& value) {
    if (!value.is_structured())
        return 0;
    int deepest = 0;
    for (const Json& item : value)
        deepest = std::max(deepest, Depth(item));
    // An empty list counts 1, [1, 2] also counts 1 and [[1, 2]] counts 2.
    return deepest + 1;
}

void WriteInline(const Json& value, std::string& out) {
    if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const Json& item : value) {
            if (!first)
                out += ", ";
            first = false;
            WriteInline(item, out);
        }
        out += ']';
    } else if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ", ";
            first = false;
            // Dumping the key as a JSON string adds its quotes and escapes.
            out += Json(it.key()).dump();
            out += ": ";
            WriteInline(it.value(), out);
        }
        out += '}';
    } else {
        out += value.dump();
    }
}

// Numbers, or short lists of numbers such as vertices.
bool Packable(const Json& array) {
    for (const Json& item : array)
        if (Depth(item) > 1)
            return false;
    return true;
}

// `lead` is how far into the line the value starts (the indent and its key).
void Write(const Json& value, size_t indent, size_t lead, std::string& out) {
    if (!value.is_structured() || value.empty()) {
        WriteInline(value, out);
        return;
    }
    // A value nested deeper than 4 is split over lines even when it would fit.
    if (Depth(value) <= 4) {
        std::string line;
        WriteInline(value, line);
        if (lead + line.size() <= kWidth) {
            out += line;
            return;
        }
    }
    const std::string pad(indent + 2, ' ');
    if (value.is_array() && Packable(value)) {
        // A long list of numbers or vertices: as many to a line as fit.
        out += "[\n" + pad;
        size_t column = pad.size();
        bool first = true;
        for (const Json& item : value) {
            std::string text;
            WriteInline(item, text);
            if (!first) {
                // The 2 is for the comma and space: at column 95 a 4-character item would reach
                // 101, so it starts a new line.
                if (column + 2 + text.size() > kWidth) {
                    out += ",\n" + pad;
                    column = pad.size();
                } else {
                    out += ", ";
                    column += 2;
                }
            }
            first = false;
            out += text;
            column += text.size();
        }
        out += '\n' + std::string(indent, ' ') + ']';
        return;
    }
    const bool array = value.is_array();
    out += array ? "[\n" : "{\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first)
            out += ",\n";
        first = false;
        out += pad;
        // This lead shadows the parameter: it is the child's own starting column, the indent plus
        // the quoted key.
        size_t lead = pad.size();
        if (!array) {
            const std::string key = Json(it.key()).dump() + ": ";
            out += key;
            lead += key.size();
        }
        Write(it.value(), indent + 2, lead, out);
    }
    out += '\n' + std::string(indent, ' ') + (array ? ']' : '}');
}

}  // namespace

std::string DumpAssetJson(const Json& value) {
    std::string out;
    Write(value, 0, 0, out);
    out += '\n';
    return out;
}

double Tidy(double value) {
    // 1.23456 becomes 12345.6, then 12346, then 1.2346. -0.00003 rounds to a negative zero, which
    // compares equal to 0 and is replaced.
    const double rounded = std::round(value * 10000.0) / 10000.0;
    return rounded == 0 ? 0.0 : rounded;  // no "-0.0"
}

}  // namespace game

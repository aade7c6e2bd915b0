/*
 * Parses JSON under a nesting limit and describes values briefly for messages. Parsing stops by an
 * exception thrown from the parser's callback, which ParseJson turns into an error text. A
 * description is built by appending until the length limit is passed, then falls back to the kind
 * of the value or a cut scalar.
 */
#include "platform/core/json.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

constexpr size_t kBriefLength = 40;

struct TooDeep {};

// Appends the compact text of value while out stays within limit; false once it would not.
// Each level adds a character, so the recursion is as deep as the limit at most.
bool AppendWithin(const Json& value, std::string& out, size_t limit) {
    if (out.size() > limit) {
        return false;
    }
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            out += first ? "" : ",";
            first = false;
            // Dumping the key as a JSON string adds the quotes and escapes; the replace handler
            // keeps invalid UTF-8 from throwing.
            out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
            out += ':';
            if (out.size() > limit || !AppendWithin(it.value(), out, limit)) {
                return false;
            }
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const Json& element : value) {
            out += first ? "" : ",";
            first = false;
            if (!AppendWithin(element, out, limit)) {
                return false;
            }
        }
        out += ']';
    } else {
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return out.size() <= limit;
}

}  // namespace

std::optional<Json> ParseJson(std::string_view text, bool allow_comments, std::string* error) {
    const Json::parser_callback_t limit_depth = [](int depth, Json::parse_event_t event, Json&) {
        // The outermost container has depth 0, so depths 0 to 999 pass and the 1001st level
        // throws. Returning false would only discard that value and let parsing go on.
        if (depth >= kMaxJsonDepth && (event == Json::parse_event_t::object_start ||
                                       event == Json::parse_event_t::array_start)) {
            throw TooDeep{};
        }
        return true;
    };
    try {
        return Json::parse(text, limit_depth, /*allow_exceptions=*/true, allow_comments);
    } catch (const TooDeep&) {
        *error =
            "arrays and objects nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    } catch (const Json::exception& e) {
        *error = e.what();
    }
    return std::nullopt;
}

std::string BriefJson(const Json& value) {
    std::string text;
    if (AppendWithin(value, text, kBriefLength)) {
        return text;
    }
    if (value.is_object()) {
        return "an object";
    }
    if (value.is_array()) {
        return "an array of " + std::to_string(value.size());
    }
    // Only scalars get here, with text longer than 40: 37 bytes and three dots make exactly 40.
    return text.substr(0, kBriefLength - 3) + "...";
}

std::string DescribeJson(const Json& value) {
    if (value.is_discarded()) {
        return "got nothing";
    }
    return "got " + BriefJson(value);
}

}  // namespace engine

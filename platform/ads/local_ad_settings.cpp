/*
 * Turns the project's "ads" section and four environment variables into LocalAdSettings. Read
 * starts from the struct's defaults, lays the JSON over them and then the environment, so the
 * later source wins. The helpers for single values share one contract: they write to their target
 * only when the value is good, and otherwise log a warning and return false. That is how a bad
 * entry leaves the value that was there before it.
 */
#include "platform/ads/local_ad_settings.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/scene/project_settings.h"

namespace engine {

namespace {

using Json = nlohmann::json;

void Bad(const std::string& where, const std::string& why) {
    Log::Warning("[Ads] Setting " + where + " refused: " + why + "; the default is kept");
}

bool ReadBool(const Json& j, const std::string& key, bool* out) {
    // No conversion from numbers or texts: 1 or "true" is refused here.
    if (!j.is_boolean()) {
        Bad(key, "expected true or false, got " + j.dump());
        return false;
    }
    *out = j.get<bool>();
    return true;
}

bool ReadText(const Json& j, const std::string& key, std::string* out) {
    if (!j.is_string()) {
        Bad(key, "expected a text, got " + j.dump());
        return false;
    }
    *out = j.get<std::string>();
    return true;
}

// Both bounds are allowed values. The range is checked as a double before the cast, so 1e9 is
// refused before it could reach an int latency. For whole-number targets the cast cuts the
// fraction: 70.9 becomes 70.
template <class T>
bool ReadNumber(const Json& j, const std::string& key, T* out, double lo, double hi) {
    // The type test must come first, because asking a JSON text for a double throws.
    if (!j.is_number() || j.get<double>() < lo || j.get<double>() > hi) {
        Bad(key, "expected a number from " + Json(lo).dump() + " to " + Json(hi).dump() + ", got " +
                     j.dump());
        return false;
    }
    *out = static_cast<T>(j.get<double>());
    return true;
}

// The most a setting may ask for: a minute of latency, and an hour for the countdown and the
// headless close.
constexpr double kMaxLatencyMs = 60000;
constexpr double kMaxSeconds = 3600;

// Takes plain text, not JSON, so that the project's setting and the environment variable go
// through the same check.
bool ReadShowOutcome(const std::string& text, const std::string& key, bool* fails) {
    if (text == "open" || text == "fail") {
        *fails = text == "fail";
        return true;
    }
    Bad(key, "expected \"open\" or \"fail\", got \"" + text + "\"");
    return false;
}

// Fields are judged one by one: a good currency stays applied beside a refused micros.
bool ReadPaid(const Json& j, AdValue* out) {
    if (!j.is_object()) {
        Bad("ads.paid", "expected an object, got " + j.dump());
        return false;
    }
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string key = "ads.paid." + it.key();
        if (it.key() == "micros") {
            ok = ReadNumber(*it, key, &out->value_micros, 0, 1e15) && ok;
        } else if (it.key() == "currency") {
            ok = ReadText(*it, key, &out->currency_code) && ok;
        } else if (it.key() == "precision") {
            std::string name;
            if (ReadText(*it, key, &name) && !ParseAdPrecision(name, &out->precision)) {
                Bad(key, "unknown precision \"" + name + "\"");
                ok = false;
            }
        } else {
            Bad(key, "no such setting");
            ok = false;
        }
    }
    return ok;
}

}  // namespace

LocalAdSettings LocalAdSettings::Read(const ProjectSettings& project) {
    LocalAdSettings settings;
    // Without the section the defaults go straight on to the environment.
    if (auto it = project.sections.find("ads"); it != project.sections.end())
        settings.ApplyJson(it->second);
    settings.ApplyEnvironment();
    return settings;
}

bool LocalAdSettings::ApplyJson(const std::string& text) {
    // With exceptions off, broken text gives a discarded value. That is no object either, so it
    // meets the same refusal as an array would.
    const Json doc = Json::parse(text, nullptr, false);
    if (!doc.is_object()) {
        Bad("ads", "expected an object of settings, got " + text);
        return false;
    }
    // The reads below stand left of "&& ok": the other way round, one failure would skip the
    // reading of all later entries.
    bool ok = true;
    // Walks the entries present instead of looking up the known names, so a misspelt name is
    // noticed and warned about.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& k = it.key();
        const std::string key = "ads." + k;
        const Json& v = *it;
        if (k == "initLatencyMs")
            ok = ReadNumber(v, key, &init_latency_ms, 0, kMaxLatencyMs) && ok;
        else if (k == "loadLatencyMs")
            ok = ReadNumber(v, key, &load_latency_ms, 0, kMaxLatencyMs) && ok;
        else if (k == "fill")
            ok = ReadBool(v, key, &fill) && ok;
        else if (k == "noFillError")
            ok = ReadText(v, key, &no_fill_error) && ok;
        else if (k == "showOutcome") {
            // Read into a local text first; if it isn't a text, the chain stops there and gives
            // one warning, not two.
            std::string outcome;
            ok = ReadText(v, key, &outcome) && ReadShowOutcome(outcome, key, &show_fails) && ok;
        } else if (k == "showError")
            ok = ReadText(v, key, &show_error) && ok;
        else if (k == "countdownSeconds")
            ok = ReadNumber(v, key, &countdown_seconds, 0, kMaxSeconds) && ok;
        else if (k == "headlessCloseSeconds")
            ok = ReadNumber(v, key, &headless_close_seconds, 0, kMaxSeconds) && ok;
        else if (k == "paid")
            ok = ReadPaid(v, &paid) && ok;
        else {
            Bad(key, "no such setting");
            ok = false;
        }
    }
    return ok;
}

void LocalAdSettings::ApplyEnvironment() {
    // A variable that is set but empty counts as unset.
    auto env = [](const char* name) -> const char* {
        const char* v = std::getenv(name);
        return v && *v ? v : nullptr;
    };
    if (const char* v = env("TRUCKGAME_ADS_FILL")) {
        const std::string text = v;
        if (text == "1" || text == "true")
            fill = true;
        else if (text == "0" || text == "false")
            fill = false;
        else
            Bad("TRUCKGAME_ADS_FILL", "expected 1 or 0, got \"" + text + "\"");
    }
    if (const char* v = env("TRUCKGAME_ADS_LOAD_MS")) {
        // Text that doesn't parse goes in as a JSON string, so ReadNumber refuses it like any
        // other wrong type: 20 is taken, soon gets a warning.
        const Json j = Json::parse(v, nullptr, false);
        ReadNumber(j.is_discarded() ? Json(v) : j, "TRUCKGAME_ADS_LOAD_MS", &load_latency_ms, 0,
                   kMaxLatencyMs);
    }
    if (const char* v = env("TRUCKGAME_ADS_SHOW"))
        ReadShowOutcome(v, "TRUCKGAME_ADS_SHOW", &show_fails);
    // 0 is within the range and turns the headless close off, since the panel starts its timer
    // only above 0.
    if (const char* v = env("TRUCKGAME_ADS_CLOSE_SECONDS")) {
        const Json j = Json::parse(v, nullptr, false);
        ReadNumber(j.is_discarded() ? Json(v) : j, "TRUCKGAME_ADS_CLOSE_SECONDS",
                   &headless_close_seconds, 0, kMaxSeconds);
    }
}

}  // namespace engine

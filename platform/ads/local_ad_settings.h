#pragma once

#include <string>

#include "platform/ads/ad_types.h"

namespace engine {

class ProjectSettings;

// How the local advert stand-in behaves. From the project's "ads" section:
//
//   "ads": {"initLatencyMs": 50, "loadLatencyMs": 200, "fill": true, "noFillError": "..",
//           "showOutcome": "open" | "fail", "showError": "..", "countdownSeconds": 5,
//           "headlessCloseSeconds": 2, "paid": {"micros": 1500, "currency": "USD",
//           "precision": "Estimated"}}
//
// then from the environment: TRUCKGAME_ADS_FILL (1/0), TRUCKGAME_ADS_LOAD_MS,
// TRUCKGAME_ADS_SHOW (open/fail), TRUCKGAME_ADS_CLOSE_SECONDS. A bad value is a warning and
// keeps the default.
struct LocalAdSettings {
    int init_latency_ms = 50;
    // Time a load spends on the worker thread before it completes.
    int load_latency_ms = 200;
    // Without fill every load fails with no_fill_error.
    bool fill = true;
    std::string no_fill_error = "No fill: the local stand-in has no advert to give.";
    // A show that fails never opens; it raises failed-to-show with show_error.
    bool show_fails = false;
    std::string show_error = "The local stand-in was told to fail this show.";
    // Real seconds before the close button takes a press.
    float countdown_seconds = 5;
    // Headless, real seconds after which a shown advert closes itself; 0 or less: never.
    float headless_close_seconds = 2;
    AdValue paid{1500, "USD", AdPrecision::Estimated};
    // In a window (set by the application): the player closes the advert.
    bool interactive = false;

    static LocalAdSettings Read(const ProjectSettings& project);
    // The JSON text of an "ads" section, over these values; false (logged) when anything was
    // wrong, the valid values still applied.
    bool ApplyJson(const std::string& text);
    // The environment's values, over these.
    void ApplyEnvironment();
};

}  // namespace engine

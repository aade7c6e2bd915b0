#pragma once

// Shared by the advert tests: an engine with scripted input and the local stand-in set to
// answer at once, and a pump that waits for the stand-in's worker and runs a frame.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/ads/ad_service.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/ads/local_ad_network.h"
#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"

namespace engine::ads_test {

class AdsTest {
  public:
    AdsTest() {
        LocalAdSettings& s = network().settings();
        s.init_latency_ms = 1;
        s.load_latency_ms = 5;
        s.countdown_seconds = 0;
        s.headless_close_seconds = 0;
    }

    AdService& service() { return test.engine().GetService<AdService>(); }
    LocalAdNetwork& network() { return *LocalAdNetwork::Current(); }
    LocalAdSettings& settings() { return network().settings(); }

    // Hands over what the worker has finished, then runs `frames` frames; repeated `times`.
    void Pump(int times = 1, int frames = 1) {
        for (int i = 0; i < times; ++i) {
            network().WaitIdle();
            test.Step(frames);
        }
    }

    // An interstitial for `unit`, loaded (none when the load failed).
    std::shared_ptr<InterstitialAd> LoadedInterstitial(const std::string& unit = "unit") {
        std::shared_ptr<InterstitialAd> ad;
        InterstitialAd::Load(
            unit, AdRequest{},
            [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError>) { ad = std::move(a); });
        Pump();
        return ad;
    }

    TestEngine test;
    ScriptedInputSource& input = ScriptedInputSource::Install(test.engine());
};

}  // namespace engine::ads_test

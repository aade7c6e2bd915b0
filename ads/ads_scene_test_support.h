#pragma once

// Shared by the tests of the advert start-up, the banner and the scene change: the shell's test
// scenes (with the loading overlay) and the local advert stand-in answering at once.

#include "ads/ads_initializer.h"
#include "ads/interstitial_ad_manager.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/local_ad_network.h"
#include "shell/shell_test_support.h"

namespace game::ads_test {

class AdsSceneTest : public shell_test::ShellTest {
  protected:
    AdsSceneTest() {
        AdsInitializer::ResetForTesting();
        engine::LocalAdSettings& s = network().settings();
        s.init_latency_ms = 1;
        s.load_latency_ms = 5;
        s.countdown_seconds = 0;
        s.headless_close_seconds = 0;
    }
    ~AdsSceneTest() override { AdsInitializer::ResetForTesting(); }

    engine::AdService& service() { return test.engine().GetService<engine::AdService>(); }
    engine::LocalAdNetwork& network() {
        service();
        return *engine::LocalAdNetwork::Current();
    }
    // Hands over what the worker has finished, then runs a frame; `times` times.
    void Pump(int times = 1) {
        for (int i = 0; i < times; ++i) {
            network().WaitIdle();
            Frame();
        }
    }
};

}  // namespace game::ads_test

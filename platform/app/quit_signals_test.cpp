#include "platform/app/quit_signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace engine {
namespace {

void Ignore(int) {}

TEST(QuitSignals, CatchesInterruptTerminateAndHangUpWhileItLivesThenRestoresTheOldHandlers) {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        auto* before = std::signal(number, Ignore);
        {
            QuitSignals signals;
            EXPECT_EQ(QuitSignals::Received(), 0);
            std::raise(number);
            EXPECT_EQ(QuitSignals::Received(), number);
        }
        EXPECT_EQ(QuitSignals::Received(), 0);
        EXPECT_EQ(std::signal(number, before), Ignore) << "the handler in place before is back";
    }
}

}  // namespace
}  // namespace engine

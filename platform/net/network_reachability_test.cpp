/*
 * Checks the state names and the order of precedence: the override or environment first, the
 * interfaces otherwise. The machine's real state is unknown, so unpinned results are compared with
 * FromInterfaces rather than a fixed value.
 */
#include "platform/net/network_reachability.h"

#include <gtest/gtest.h>

#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"

namespace engine {
namespace {

using testing::ScopedEnv;

TEST(NetworkReachability, NamesReadBackAndUnknownNamesAreRefused) {
    for (Reachability r : {Reachability::NotReachable, Reachability::ReachableViaCarrier,
                           Reachability::ReachableViaLocalNetwork})
        EXPECT_EQ(ReachabilityFromName(ReachabilityName(r)), r);
    EXPECT_EQ(ReachabilityName(Reachability::NotReachable), std::string("NotReachable"));
    // Names match exactly, capitals included.
    EXPECT_FALSE(ReachabilityFromName("notreachable"));
    EXPECT_FALSE(ReachabilityFromName(""));
}

TEST(NetworkReachability, TheOverrideWinsOverTheInterfaces) {
    // Comes before the engine because the service reads the variable in its constructor.
    ScopedEnv env({{NetworkReachability::kEnvironment, std::nullopt}});
    TestEngine test;
    auto& flag = test.engine().GetService<NetworkReachability>();
    EXPECT_FALSE(flag.override);
    EXPECT_EQ(NetworkReachability::Current(), NetworkReachability::FromInterfaces());
    // FromInterfaces never gives ReachableViaCarrier, so that match can only come from the
    // override; NotReachable might also be the machine's real state.
    for (Reachability r : {Reachability::NotReachable, Reachability::ReachableViaCarrier}) {
        flag.override = r;
        EXPECT_EQ(NetworkReachability::Current(), r);
    }
}

TEST(NetworkReachability, TheEnvironmentPinsTheStateAndABadValueIsReported) {
    {
        ScopedEnv env({{NetworkReachability::kEnvironment, std::string("NotReachable")}});
        TestEngine test;
        EXPECT_EQ(NetworkReachability::Current(), Reachability::NotReachable);
    }
    ScopedEnv env({{NetworkReachability::kEnvironment, std::string("offline")}});
    // Capturing starts before the engine exists, since the warning is logged while the service is
    // being made.
    LogCapture log;
    TestEngine test;
    EXPECT_EQ(NetworkReachability::Current(), NetworkReachability::FromInterfaces());
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "TRUCKGAME_REACHABILITY: unknown state"));
}

}  // namespace
}  // namespace engine

#include "platform/device/process_launcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/file_test_support.h"
#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/device/desktop_android_runtime.h"
#include "platform/device/java_object.h"
#include "platform/device/url_opener.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::Listing;
using testing::ScopedEnv;
using testing::TempFolder;

// Characters a shell would act on; through an argument vector they are plain text.
const std::string kShellCharacters = "a b;c&&d|e$(touch f)`g`'h'\"i\"<j>k*~\\";

// Records what would have been started.
struct Recorder {
    std::vector<std::vector<std::string>> started;
    // When false, the attempt is still recorded, so a test can count failed starts.
    bool succeed = true;
    ProcessLauncher::Spawner Spawner() {
        // The function holds this, so the recorder must stay where it is for as long as the
        // launcher may call it.
        return [this](const std::vector<std::string>& argv, std::string* error) {
            started.push_back(argv);
            if (!succeed && error)
                *error = "refused";
            return succeed;
        };
    }
};

TEST(ProcessLauncher, TheRealSpawnerPassesEachArgumentAsItStands) {
    TempFolder dir;
    // The characters include no slash, so together they form one file name.
    const fs::path target = dir.path() / kShellCharacters;
    std::string error;
    ASSERT_TRUE(ProcessLauncher::SpawnDetached({"touch", target.string()}, &error)) << error;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // SpawnDetached returns without waiting for touch, so the test polls for the file, for 20
    // seconds at most.
    while (!fs::exists(target) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Comparing the whole listing also catches an extra or differently named file.
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{kShellCharacters});

    EXPECT_FALSE(ProcessLauncher::SpawnDetached({"truckgame-no-such-program"}, &error));
    // A successful start leaves error untouched, so this text comes from the failed one.
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ProcessLauncher::SpawnDetached({}, &error));
}

TEST(ProcessLauncher, FindsProgramsOnThePathOnly) {
    EXPECT_TRUE(ProcessLauncher::FindOnPath("sh"));
    EXPECT_FALSE(ProcessLauncher::FindOnPath("truckgame-no-such-program"));
    // A name with a slash is refused even where such a program exists, because it is not a $PATH
    // lookup.
    EXPECT_FALSE(ProcessLauncher::FindOnPath("/bin/sh"));
    EXPECT_FALSE(ProcessLauncher::FindOnPath(""));
}

class OpenerTest : public ::testing::Test {
  protected:
    OpenerTest() { test.engine().GetService<ProcessLauncher>().spawn = recorder.Spawner(); }
    // Declared before the engine and so destroyed after it, which keeps the recorder alive while
    // the launcher still refers to it.
    Recorder recorder;
    TestEngine test;
};

TEST_F(OpenerTest, AnAddressReachesTheHandlerUnchangedAsOneArgument) {
    const std::string url = "https://example.com/?q=" + kShellCharacters + "#x";
    LogCapture log;
    EXPECT_TRUE(OpenUrl(url));
    ASSERT_EQ(recorder.started.size(), 1u);
    // Exactly two arguments: the spaces and quotes in the address did not split it.
    EXPECT_EQ(recorder.started[0], (std::vector<std::string>{"xdg-open", url}));
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(OpenerTest, AddressesThatCouldMisleadTheHandlerAreRefused) {
    // A leading dash would read as an option, and the control characters could cut or split the
    // address. The length 20 is needed for the last one: 18 characters, the zero byte and "b";
    // without it the string would end at the zero byte.
    for (const std::string& url :
         {std::string(""), std::string("--help"), std::string("-x"),
          std::string("https://a.example/\n--version"), std::string("https://a.example/\0b", 20)}) {
        // A fresh capture each round makes the count belong to one address.
        LogCapture log;
        EXPECT_FALSE(OpenUrl(url));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    }
    // The refusals came before the spawner was reached.
    EXPECT_TRUE(recorder.started.empty());
    // Now a good address with a failing start: the spawner's own error text must show up in the
    // warning.
    recorder.succeed = false;
    LogCapture log;
    EXPECT_FALSE(OpenUrl("https://a.example/"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "refused"));
}

class SettingsIntentTest : public OpenerTest {
  protected:
    DesktopAndroidRuntime& rt() { return test.engine().GetService<DesktopAndroidRuntime>(); }
    // Starts the wireless-settings screen as the offline blocker does.
    void StartSettings() {
        // Both objects are local, so their handles are released on return and also when
        // startActivity throws; the live_handles() checks depend on it.
        JavaObject activity = JavaObject::CurrentActivity();
        JavaObject intent = JavaObject::New(
            "android.content.Intent", {std::string(DesktopAndroidRuntime::kWirelessSettings)});
        activity.Call("startActivity", {intent.arg()});
    }
    // A $PATH that holds only the named (empty, executable) programs.
    void PathWith(const std::vector<std::string>& programs) {
        for (const std::string& p : programs) {
            const fs::path file = bin.path() / p;
            // The temporary stream closes at the end of this statement, so the file is complete
            // before its permissions change. It only has to be found, as the recorder stands in
            // for running it.
            std::ofstream(file) << "#!/bin/sh\n";
            fs::permissions(file, fs::perms::owner_all);
        }
    }
    // Must come before env, whose initializer reads this path.
    TempFolder bin;
    ScopedEnv env{{{"PATH", bin.path().string()}}};
};

TEST_F(SettingsIntentTest, TheFirstKnownToolOpensTheNetworkSettings) {
    PathWith({"nm-connection-editor", "gnome-control-center"});
    StartSettings();
    ASSERT_EQ(rt().started_activities.size(), 1u);
    EXPECT_EQ(rt().started_activities[0].action, DesktopAndroidRuntime::kWirelessSettings);
    ASSERT_EQ(recorder.started.size(), 1u);
    EXPECT_EQ(recorder.started[0], (std::vector<std::string>{"gnome-control-center", "wifi"}));
    EXPECT_EQ(rt().LiveHandles(), 0u);
}

TEST_F(SettingsIntentTest, WithoutAToolTheIntentIsOnlyRecorded) {
    // The folder on $PATH is empty here, so no tool is found, and that must not throw.
    StartSettings();
    EXPECT_EQ(rt().started_activities.size(), 1u);
    EXPECT_TRUE(recorder.started.empty());
}

TEST_F(SettingsIntentTest, ARefusedIntentOrAToolThatWillNotStartThrows) {
    PathWith({"nm-connection-editor"});
    recorder.succeed = false;
    EXPECT_THROW(StartSettings(), JavaError);
    recorder.succeed = true;
    rt().refuse_activities = true;
    try {
        StartSettings();
        ADD_FAILURE() << "no error";
    } catch (const JavaError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "android.content.ActivityNotFoundException: No Activity found to handle Intent "
                  "{ act=android.settings.WIRELESS_SETTINGS }");
    }
    EXPECT_TRUE(rt().started_activities.empty());
    EXPECT_EQ(recorder.started.size(), 1u);  // the failed start only
    EXPECT_EQ(rt().LiveHandles(), 0u);
}

}  // namespace
}  // namespace engine

#include "platform/prefs/data_folder_lock.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/core/file_test_support.h"

extern char** environ;

namespace engine {
namespace {

using Result = DataFolderLock::Result;
using testing::TempFolder;

TEST(DataFolderLock, OneHolderAtATimeAndFreeAgainOnceItGoes) {
    TempFolder data;
    std::unique_ptr<DataFolderLock> first, second;
    ASSERT_EQ(DataFolderLock::Acquire(data.path(), first), Result::Held);
    EXPECT_EQ(first->file(), data.path() / "truckgame.lock");
    std::string error;
    EXPECT_EQ(DataFolderLock::Acquire(data.path(), second, &error), Result::InUse);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(error.find((data.path() / "truckgame.lock").string()), std::string::npos) << error;
    first.reset();
    EXPECT_EQ(DataFolderLock::Acquire(data.path(), second), Result::Held);
}

TEST(DataFolderLock, AKilledHolderLetsGo) {
    TempFolder data;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        std::unique_ptr<DataFolderLock> lock;
        const char held = DataFolderLock::Acquire(data.path(), lock) == Result::Held ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(held, 'y');
    std::unique_ptr<DataFolderLock> lock;
    EXPECT_EQ(DataFolderLock::Acquire(data.path(), lock), Result::InUse);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(DataFolderLock::Acquire(data.path(), lock), Result::Held);
}

// A browser the game opened must not keep the folder after the game quit.
TEST(DataFolderLock, ProgramsStartedWhileItIsHeldDoNotHoldIt) {
    TempFolder data;
    std::unique_ptr<DataFolderLock> lock;
    ASSERT_EQ(DataFolderLock::Acquire(data.path(), lock), Result::Held);
    pid_t child = 0;
    char sleep[] = "sleep", seconds[] = "30";
    char* argv[] = {sleep, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    lock.reset();
    EXPECT_EQ(DataFolderLock::Acquire(data.path(), lock), Result::Held);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(DataFolderLock, AFolderThatIsNotThereIsNoLock) {
    TempFolder data;
    std::unique_ptr<DataFolderLock> lock;
    std::string error;
    EXPECT_EQ(DataFolderLock::Acquire(data.path() / "missing", lock, &error), Result::Unlocked);
    EXPECT_EQ(lock, nullptr);
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine

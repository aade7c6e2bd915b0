#include "platform/core/files.h"

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/file_test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using testing::FileSizeLimit;
using testing::Listing;
using testing::ScopedEnv;
using testing::TempFolder;

TEST(WriteFileAtomicTest, SuccessiveWritesLeaveExactlyTheLatestContent) {
    TempFolder temp;
    const fs::path file = temp.path() / "save.json";
    // The binary string needs its length of 11 spelled out because it begins with a NUL. The 1 MiB
    // one takes sixteen full 64 KiB reads to get back. "short" comes after it to show that no tail
    // of longer content survives.
    const std::vector<std::string> contents = {"first", "", std::string("\0\xff\n\r binary", 11),
                                               std::string(1 << 20, 'x'), "short"};
    for (const std::string& bytes : contents) {
        std::string error;
        ASSERT_TRUE(WriteFileAtomic(file, bytes, &error)) << error;
        EXPECT_EQ(ReadFileBytes(file), bytes);
        EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{"save.json"});
    }
}

TEST(WriteFileAtomicTest, KeepsPermissionsOfReplacedFile) {
    TempFolder temp;
    const fs::path file = temp.path() / "private.json";
    ASSERT_TRUE(WriteFileAtomic(file, "old"));
    // Narrower than the 0644 that a new file gets, so the second save passes only if it copies the
    // mode of the file it replaces.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteFileAtomic(file, "new"));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(WriteFileAtomicTest, CreatesNoFolders) {
    TempFolder temp;
    const fs::path file = temp.path() / "missing" / "save.json";
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(file, "data", &error));
    // The failure comes from creating the temporary, whose path lies inside the missing folder, so
    // that folder shows up in the message.
    EXPECT_NE(error.find((temp.path() / "missing").string()), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(temp.path() / "missing"));
    EXPECT_FALSE(WriteFileAtomic(file, "data"));  // no error pointer is fine
}

TEST(WriteFileAtomicTest, FailedRenameLeavesNoTemporary) {
    TempFolder temp;
    const fs::path target = temp.path() / "taken";
    // A file can't be renamed over a folder, so the save gets through writing and syncing and
    // fails at its last step, when a complete temporary exists and has to be cleaned up.
    fs::create_directory(target);
    fs::create_directory(target / "inside");
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(target, "data", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{"taken"});
}

TEST(WriteFileAtomicTest, FailedWriteKeepsOldFileWhole) {
    TempFolder temp;
    const fs::path file = temp.path() / "save.json";
    const std::string old_bytes(1000, 'o');
    ASSERT_TRUE(WriteFileAtomic(file, old_bytes));
    std::string error;
    {
        // The first 64 KiB fit and the rest of the 256 KiB doesn't, so the save fails partway
        // through the temporary. The inner scope lifts the limit again before the checks.
        FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(WriteFileAtomic(file, std::string(256 * 1024, 'n'), &error));
    }
    EXPECT_NE(error.find("save.json"), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(file), old_bytes);
    EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{"save.json"});
}

TEST(WriteFileAtomicTest, RejectsPathsWithoutFileName) {
    TempFolder temp;
    // The second path ends in a separator, so its file name is empty. The third would name the
    // parent folder.
    for (const fs::path& path : {fs::path(), temp.path() / "", temp.path() / ".."}) {
        std::string error;
        EXPECT_FALSE(WriteFileAtomic(path, "data", &error)) << path;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(Listing(temp.path()).empty());
}

// Runs in a forked child: replaces `file` with `a` and `b` in turn until killed. Writes to
// `ready` once the first write is complete.
[[noreturn]] void WriteForever(const fs::path& file, const std::string& a, const std::string& b,
                               int ready) {
    // Exits with _exit, so the child never runs the parent's test cleanup, such as removing the
    // temporary folder. Codes 3 and 4 tell a failed save from a failed signal in the status the
    // parent prints.
    for (bool first = true, use_a = true;; first = false, use_a = !use_a) {
        if (!WriteFileAtomic(file, use_a ? a : b)) {
            ::_exit(3);
        }
        if (first && ::write(ready, "r", 1) != 1) {
            ::_exit(4);
        }
    }
}

TEST(WriteFileAtomicTest, KilledWriterLeavesTheOldOrTheNewContent) {
    TempFolder temp;
    const fs::path file = temp.path() / "save.json";
    // The two contents differ in both letter and length, so a mixed or cut-off file equals
    // neither.
    const std::string a(200 * 1024, 'a');
    const std::string b(300 * 1024, 'b');
    ASSERT_TRUE(WriteFileAtomic(file, "initial"));

    // Kills are spread over about two writes, whatever a write costs on this machine.
    const auto start = std::chrono::steady_clock::now();
    // Times the larger content. If this takes 3000 microseconds, the delays below range from 0 to
    // 6000.
    ASSERT_TRUE(WriteFileAtomic(file, b));
    const auto write_time = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    // The fixed seed repeats the same random sequence on each run; the delays still scale with the
    // measured time.
    std::mt19937 random(424242);
    std::uniform_int_distribution<std::int64_t> delay_us(0, 2 * write_time.count());

    for (int round = 0; round < 60; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // Never returns, so the child can't go on into the parent's half of the loop.
            WriteForever(file, a, b, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        // Gives 1 once the child has finished a save, or 0 if it ended before that. The 0 can only
        // arrive because the parent has already closed its own copy of the write end.
        const ssize_t got = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        if (got == 1) {
            std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        }
        ::kill(child, SIGKILL);
        // The child is killed and reaped before any check on `got`, so a failed assertion doesn't
        // leave it writing. Reaping also makes its pid count as ended, which lets the next save
        // remove the temporary it left behind.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(got, 1) << "the child stopped before its first write, status " << status;

        const std::optional<std::string> bytes = ReadFileBytes(file);
        // "initial" is not accepted: the child reported a finished save before it was killed, so
        // the file must hold one of its two contents.
        ASSERT_TRUE(bytes == a || bytes == b)
            << "round " << round << ": " << (bytes ? bytes->size() : 0) << " bytes";
    }
}

TEST(ReadFileBytesTest, FailsWithMessageForMissingFileAndFolder) {
    TempFolder temp;
    // The two fail at different steps: the missing file at open(), the folder only at the check
    // for a regular file.
    for (const fs::path& path : {temp.path() / "nothing.json", temp.path()}) {
        std::string error;
        EXPECT_EQ(ReadFileBytes(path, &error), std::nullopt) << path;
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    }
}

TEST(ReadFileBytesTest, RefusesAFifoWithoutBlocking) {
    TempFolder temp;
    const fs::path fifo = temp.path() / "prefs.json";
    // Nobody opens the other end, so an ordinary blocking open for reading would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    EXPECT_EQ(ReadFileBytes(fifo, &error), std::nullopt);
    EXPECT_EQ(error, "Cannot read " + fifo.string() + ": not a regular file");
}

TEST(RemoveStaleTemporariesTest, RemovesOnlyTemporariesOfEndedProcesses) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    const std::string dead = std::to_string(testing::DeadPid());
    const std::string own = std::to_string(::getpid());
    // The parent process is alive during the test, and so stands in for another running game.
    const std::string running = std::to_string(::getppid());
    // Each name is paired with whether it must be removed. The ones that are kept break the
    // pattern in one place each: no counter, an empty counter, extra text after it, a letter
    // before the pid, a pid over nine digits, no leading dot, or another file's name.
    const std::vector<std::pair<std::string, bool>> cases = {
        {".prefs.json.tmp." + dead + ".0", true},
        {".prefs.json.tmp." + dead + ".123", true},
        {".prefs.json.tmp." + own + ".0", false},      // a save of ours may be writing it
        {".prefs.json.tmp." + running + ".0", false},  // so may another running game
        {".prefs.json.tmp." + dead, false},
        {".prefs.json.tmp." + dead + ".", false},
        {".prefs.json.tmp." + dead + ".1.old", false},
        {".prefs.json.tmp.x" + dead + ".1", false},
        {".prefs.json.tmp.99999999999999999999.1", false},
        {"prefs.json.tmp." + dead + ".1", false},
        {".other.json.tmp." + dead + ".1", false},
        {"prefs.json", false},
    };
    for (const auto& [name, stale] : cases) {
        std::ofstream(temp.path() / name) << name;
    }
    // Its name matches and its process has ended, but it is a folder, so it must stay and not be
    // counted. The 2 below are the ".0" and ".123" files.
    fs::create_directory(temp.path() / (".prefs.json.tmp." + dead + ".9"));
    EXPECT_EQ(RemoveStaleTemporaries(file), 2);
    for (const auto& [name, stale] : cases) {
        EXPECT_EQ(fs::exists(temp.path() / name), !stale) << name;
    }
    EXPECT_TRUE(fs::is_directory(temp.path() / (".prefs.json.tmp." + dead + ".9")));

    // Writing the file clears them too.
    std::ofstream(temp.path() / (".prefs.json.tmp." + dead + ".4")) << "x";
    ASSERT_TRUE(WriteFileAtomic(file, "{}"));
    EXPECT_FALSE(fs::exists(temp.path() / (".prefs.json.tmp." + dead + ".4")));
}

TEST(EnsureFolderTest, CreatesParentsAndAcceptsExistingFolder) {
    TempFolder temp;
    const fs::path folder = temp.path() / "a" / "b" / "c";
    std::string error;
    EXPECT_TRUE(EnsureFolder(folder, &error)) << error;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(EnsureFolder(folder, &error)) << error;
}

TEST(EnsureFolderTest, FailsWhenAFileIsInTheWay) {
    TempFolder temp;
    ASSERT_TRUE(WriteFileAtomic(temp.path() / "file", "x"));
    // Once the file is where the folder should be, and once it is where a parent should be.
    for (const fs::path& folder : {temp.path() / "file", temp.path() / "file" / "sub"}) {
        std::string error;
        EXPECT_FALSE(EnsureFolder(folder, &error)) << folder;
        EXPECT_NE(error.find(folder.string()), std::string::npos) << error;
    }
    EXPECT_EQ(ReadFileBytes(temp.path() / "file"), "x");
}

TEST(IsSafeFileNameTest, Table) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"truck_01", true},
        {"Kenari Boks 2.json", true},
        {".hidden", true},
        {"a.b.c", true},
        {"gr\xC3\xBCn", true},
        {"", false},
        {".", false},
        {"..", false},
        {"...", false},
        {"a..b", false},
        {"../escape", false},
        {"sub/file", false},
        {"/abs", false},
        {"win\\path", false},
        {std::string("nul\0byte", 8), false},
        {std::string(1, '\0'), false},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(IsSafeFileName(name), safe) << name;
    }
}

TEST(DataFolderTest, EnvironmentPrecedence) {
    using Env = std::map<std::string, std::optional<std::string>>;
    // An empty string sets the variable to nothing, while {} removes it. Both must fall through to
    // the next choice.
    const std::vector<std::pair<Env, fs::path>> cases = {
        {{{"TRUCKGAME_DATA_DIR", "/d"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/d"},
        {{{"TRUCKGAME_DATA_DIR", ""}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/truckgame"},
        {{{"TRUCKGAME_DATA_DIR", {}}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/truckgame"},
        {{{"TRUCKGAME_DATA_DIR", {}}, {"XDG_DATA_HOME", ""}, {"HOME", "/h"}},
         "/h/.local/share/truckgame"},
        {{{"TRUCKGAME_DATA_DIR", ""}, {"XDG_DATA_HOME", {}}, {"HOME", "/h"}},
         "/h/.local/share/truckgame"},
    };
    for (const auto& [env, expected] : cases) {
        // Lives for one pass of the loop, so each case starts from the original environment.
        ScopedEnv scoped(env);
        EXPECT_EQ(DataFolder(), expected);
    }
}

TEST(PicturesFolderTest, EnvironmentPrecedence) {
    using Env = std::map<std::string, std::optional<std::string>>;
    const std::vector<std::pair<Env, fs::path>> cases = {
        {{{"XDG_PICTURES_DIR", "/p"}, {"HOME", "/h"}}, "/p"},
        {{{"XDG_PICTURES_DIR", ""}, {"HOME", "/h"}}, "/h/Pictures"},
        {{{"XDG_PICTURES_DIR", {}}, {"HOME", "/h"}}, "/h/Pictures"},
    };
    for (const auto& [env, expected] : cases) {
        ScopedEnv scoped(env);
        EXPECT_EQ(PicturesFolder(), expected);
    }
}

TEST(DataFolderTest, WithoutHomeFallsBackToAccountHome) {
    // With HOME removed as well, the lookup has to go to the account database, which is also where
    // the expected path comes from.
    ScopedEnv scoped({{"TRUCKGAME_DATA_DIR", {}}, {"XDG_DATA_HOME", {}}, {"HOME", {}}});
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(DataFolder(), fs::path(account->pw_dir) / ".local/share/truckgame");
    EXPECT_EQ(PicturesFolder(), fs::path(account->pw_dir) / "Pictures");
}

}  // namespace
}  // namespace engine

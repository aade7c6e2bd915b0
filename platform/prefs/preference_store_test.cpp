#include "platform/prefs/preference_store.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/file_test_support.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using testing::FileSizeLimit;
using testing::Listing;
using testing::TempFolder;

TEST(PreferenceStoreTest, RoundTripThroughFile) {
    TempFolder temp;
    const fs::path file = temp.path() / "profile" / "prefs.json";
    const std::string unicode_key =
        "\xC3\x9C"
        "BERSICHT \xF0\x9F\x9A\x9A";
    const std::string tricky = std::string("quote\" backslash\\ newline\n tab\t nul\0 end", 41);
    {
        auto store = PreferenceStore::OpenFile(file);
        store->SetInt("PLAYER_CASH", 50000);
        store->SetInt("MIN", INT_MIN);
        store->SetInt("MAX", INT_MAX);
        store->SetInt("cash", -7);
        store->SetInt("", 1);
        store->SetString("OWNED_TRUCK_IDS", "a,b");
        store->SetString("EMPTY", "");
        store->SetString("TRICKY", tricky);
        store->SetString(unicode_key, "gr\xC3\xBCn");
        ASSERT_TRUE(store->Save());
        EXPECT_EQ(store->SaveCount(), 1);
    }
    LogCapture capture;
    auto store = PreferenceStore::OpenFile(file);
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(store->file(), file);
    EXPECT_EQ(store->SaveCount(), 0);
    EXPECT_EQ(store->Keys(),
              (std::vector<std::string>{"", "EMPTY", "MAX", "MIN", "OWNED_TRUCK_IDS", "PLAYER_CASH",
                                        "TRICKY", "cash", unicode_key}));
    EXPECT_EQ(store->GetInt("PLAYER_CASH"), 50000);
    EXPECT_EQ(store->GetInt("MIN"), INT_MIN);
    EXPECT_EQ(store->GetInt("MAX"), INT_MAX);
    EXPECT_EQ(store->GetInt("cash"), -7);
    EXPECT_EQ(store->GetInt("Cash", 99), 99);  // keys are case-sensitive
    EXPECT_EQ(store->GetInt(""), 1);
    EXPECT_EQ(store->GetString("OWNED_TRUCK_IDS"), "a,b");
    EXPECT_TRUE(store->HasKey("EMPTY"));
    EXPECT_EQ(store->GetString("EMPTY", "default"), "");
    EXPECT_EQ(store->GetString("TRICKY"), tricky);
    EXPECT_EQ(store->GetString(unicode_key), "gr\xC3\xBCn");
}

TEST(PreferenceStoreTest, FileKeepsTheKindOfEachEntry) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    auto store = PreferenceStore::OpenFile(file);
    store->SetInt("PLAYER_CASH", 50000);
    store->SetString("OWNED_TRUCK_IDS", "a,b");
    ASSERT_TRUE(store->Save());
    // Stripping whitespace makes the comparison independent of indentation. That works here
    // because no key or value contains any. The lambda takes unsigned char because isspace is
    // undefined for negative values other than EOF.
    std::string compact = *ReadFileBytes(file);
    compact.erase(std::remove_if(compact.begin(), compact.end(),
                                 [](unsigned char c) { return std::isspace(c) != 0; }),
                  compact.end());
    EXPECT_EQ(compact,
              R"({"entries":{"OWNED_TRUCK_IDS":{"string":"a,b"},"PLAYER_CASH":{"int":50000}},)"
              R"("version":1})");
}

TEST(PreferenceStoreTest, KindMismatchReturnsTheDefault) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    auto store = PreferenceStore::OpenFile(file);
    store->SetInt("NUMBER", 5);
    store->SetString("TEXT", "7");
    store->SetString("CHANGED", "was a string");
    // Setting a key again replaces its kind as well as its value, so the earlier string must not
    // be readable afterwards.
    store->SetInt("CHANGED", 3);
    ASSERT_TRUE(store->Save());

    auto reloaded = PreferenceStore::OpenFile(file);
    // The live store and the reloaded one go through the same checks, so a kind must behave alike
    // before and after the trip through the file. "TEXT" holds "7" to show that a numeric string
    // is not converted: GetInt gives the default -1.
    for (PreferenceStore* s : {store.get(), reloaded.get()}) {
        EXPECT_TRUE(s->HasKey("NUMBER"));
        EXPECT_TRUE(s->HasKey("TEXT"));
        EXPECT_EQ(s->GetString("NUMBER", "fallback"), "fallback");
        EXPECT_EQ(s->GetInt("TEXT", -1), -1);
        EXPECT_EQ(s->GetInt("CHANGED"), 3);
        EXPECT_EQ(s->GetString("CHANGED", "none"), "none");
    }
}

TEST(PreferenceStoreTest, DeletionsAreSavedAndMissingKeysAreIgnored) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    auto store = PreferenceStore::OpenFile(file);
    store->SetInt("KEEP", 1);
    store->SetInt("DROP", 2);
    ASSERT_TRUE(store->Save());
    store->DeleteKey("DROP");
    // Deleting a key that was never set must neither throw nor make the next save fail.
    store->DeleteKey("NEVER_SET");
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(PreferenceStore::OpenFile(file)->Keys(), std::vector<std::string>{"KEEP"});

    // DeleteAll() empties memory at once, but the file still lists KEEP until the Save() below.
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("KEEP"));
    EXPECT_EQ(PreferenceStore::OpenFile(file)->Keys(), std::vector<std::string>{"KEEP"});
    ASSERT_TRUE(store->Save());
    EXPECT_TRUE(PreferenceStore::OpenFile(file)->Keys().empty());
}

TEST(PreferenceStoreTest, MissingFileIsAnEmptyStoreAndIsOnlyCreatedBySave) {
    TempFolder temp;
    const fs::path file = temp.path() / "a" / "b" / "prefs.json";
    LogCapture capture;
    auto store = PreferenceStore::OpenFile(file);
    EXPECT_TRUE(store->Keys().empty());
    EXPECT_TRUE(capture.entries().empty());
    store->SetInt("X", 1);
    // Neither opening nor setting may touch the disk: not even the folder "a" exists before Save()
    // creates both levels.
    EXPECT_TRUE(Listing(temp.path()).empty());
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(Listing(file.parent_path()), std::vector<std::string>{"prefs.json"});
}

TEST(PreferenceStoreTest, InMemoryStoreSavesWithoutAFile) {
    auto store = PreferenceStore::InMemory();
    store->SetString("NAME", "driver");
    EXPECT_TRUE(store->Save());
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(store->SaveCount(), 2);
    EXPECT_TRUE(store->file().empty());
    EXPECT_EQ(store->GetString("NAME"), "driver");
}

TEST(PreferenceStoreTest, AcceptsBoundaryValuesAndExtraTopLevelMembers) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    ASSERT_TRUE(WriteFileAtomic(file, R"({"version":1,"written_by":"tools","entries":{
        "LOW":{"int":-2147483648},"HIGH":{"int":2147483647},"ZERO":{"int":-0},
        "S":{"string":"\u00fc\ud83d\ude9a"}}})"));
    LogCapture capture;
    auto store = PreferenceStore::OpenFile(file);
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(store->GetInt("LOW"), INT_MIN);
    EXPECT_EQ(store->GetInt("HIGH"), INT_MAX);
    // The default 5 differs from the stored zero, so a result of 0 proves that the entry was read.
    EXPECT_EQ(store->GetInt("ZERO", 5), 0);
    EXPECT_EQ(store->GetString("S"), "\xC3\xBC\xF0\x9F\x9A\x9A");
}

TEST(PreferenceStoreTest, DamagedFileIsSetAsideAndStoreStartsEmpty) {
    // Each text must be rejected as a whole. An empty file counts as damaged, unlike a missing
    // one. The integers 2147483648 and -2147483649 lie one step outside the int range and must not
    // wrap, 1.0 is not accepted as an int, and the case with a good "OK" entry beside a bad one
    // shows that nothing is loaded from a partly valid file.
    const std::vector<std::string> damaged = {
        "",
        "{\"version\":1,\"entries\":{",
        "not json",
        "[1,2,3]",
        "42",
        R"({"entries":{}})",
        R"({"version":2,"entries":{}})",
        R"({"version":"1","entries":{}})",
        R"({"version":1})",
        R"({"version":1,"entries":[]})",
        R"({"version":1,"entries":{"K":5}})",
        R"({"version":1,"entries":{"K":{}}})",
        R"({"version":1,"entries":{"K":{"float":1.5}}})",
        R"({"version":1,"entries":{"K":{"int":"5"}}})",
        R"({"version":1,"entries":{"K":{"int":1.0}}})",
        R"({"version":1,"entries":{"K":{"int":2147483648}}})",
        R"({"version":1,"entries":{"K":{"int":-2147483649}}})",
        R"({"version":1,"entries":{"K":{"int":99999999999999999999999}}})",
        R"({"version":1,"entries":{"K":{"string":7}}})",
        R"({"version":1,"entries":{"K":{"int":1,"string":"x"}}})",
        R"({"version":1,"entries":{"OK":{"int":1},"K":{"int":null}}})",
        "{\"version\":1,\"entries\":{\"K\":{\"string\":\"\xff\"}}}",
        // Numbers past a double and nesting past the limit are errors of the JSON library
        // other than a parse error; a deep version used to be dumped whole into the message.
        R"({"version":1,"entries":{"PLAYER_CASH":{"int":1e999}}})",
        R"({"version":-1e999,"entries":{}})",
        std::string(100000, '[') + std::string(100000, ']'),
        "{\"version\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
        "{\"version\":" + std::string(900, '[') + std::string(900, ']') + ",\"entries\":{}}",
    };
    // The optional last group allows a number to be added to the name, as needed when two damaged
    // files would otherwise get the same one.
    const std::regex aside_name(R"(prefs\.json\.damaged-\d{8}-\d{6}(-\d+)?)");
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        // A new folder for each case keeps the listing below down to the one file that this case
        // set aside.
        TempFolder temp;
        const fs::path file = temp.path() / "prefs.json";
        ASSERT_TRUE(WriteFileAtomic(file, bytes));

        LogCapture capture;
        auto store = PreferenceStore::OpenFile(file);
        EXPECT_TRUE(store->Keys().empty());

        const std::vector<std::string> names = Listing(temp.path());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(std::regex_match(names[0], aside_name)) << names[0];
        const fs::path aside = temp.path() / names[0];
        // The damaged bytes must survive unchanged under the new name, so that their content can
        // still be recovered.
        EXPECT_EQ(ReadFileBytes(aside), bytes);

        const std::vector<std::string> errors = capture.Lines(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        const std::string prefix = "[Prefs] Damaged preference file " + file.string() +
                                   " moved to " + aside.string() + ": ";
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // "starts with" test. The size check after it requires a reason behind the prefix without
        // fixing its wording.
        EXPECT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
        EXPECT_GT(errors[0].size(), prefix.size()) << "no reason given";

        // The store works normally afterwards.
        store->SetInt("FRESH", 1);
        ASSERT_TRUE(store->Save());
        EXPECT_EQ(PreferenceStore::OpenFile(file)->GetInt("FRESH"), 1);
    }
}

TEST(PreferenceStoreTest, RepeatedDamageKeepsEveryDamagedFile) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    for (const char* bytes : {"first damage", "second damage", "third damage"}) {
        ASSERT_TRUE(WriteFileAtomic(file, bytes));
        // The returned store is dropped at once; opening alone moves the damaged file away. The
        // three rounds follow each other so quickly that their names may share a timestamp, and a
        // later file must still not overwrite an earlier one.
        PreferenceStore::OpenFile(file);
    }
    std::vector<std::string> contents;
    for (const std::string& name : Listing(temp.path())) {
        contents.push_back(*ReadFileBytes(temp.path() / name));
    }
    // Sorted because the order in which the names are listed need not match the order in which the
    // files were damaged.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents,
              (std::vector<std::string>{"first damage", "second damage", "third damage"}));
}

TEST(PreferenceStoreTest, UnreadableFileLogsAndIsLeftInPlace) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    fs::create_directory(file);  // a folder can be opened but not read
    LogCapture capture;
    auto store = PreferenceStore::OpenFile(file);
    EXPECT_TRUE(store->Keys().empty());
    EXPECT_TRUE(capture.HasContaining(LogLevel::Error,
                                      "[Prefs] Cannot read preference file " + file.string()));
    // A path that cannot be read is not treated as damage: it is neither renamed nor replaced when
    // the store opens.
    EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{"prefs.json"});
    EXPECT_TRUE(fs::is_directory(file));
}

TEST(PreferenceStoreTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    // Opening a FIFO for reading normally blocks until some process opens it for writing. No
    // writer exists here, so a store that opened it that way would hang this test instead of
    // failing it.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    LogCapture capture;
    auto store = PreferenceStore::OpenFile(file);
    EXPECT_TRUE(store->Keys().empty());
    EXPECT_TRUE(capture.HasContaining(LogLevel::Error, "[Prefs] Cannot read preference file " +
                                                           file.string() + ": Cannot read " +
                                                           file.string() + ": not a regular file"));
    EXPECT_TRUE(fs::is_fifo(file));
    store->SetInt("CASH", 5);
    // Saving puts a regular file in the FIFO's place; the reopened store could not read 5
    // otherwise, since a FIFO is refused.
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(PreferenceStore::OpenFile(file)->GetInt("CASH"), 5);
}

TEST(PreferenceStoreTest, OpeningRemovesTemporariesOfKilledSavesOnly) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    const pid_t dead = testing::DeadPid();
    // The names carry the process id of the saver. One belongs to a process that has ended and may
    // be removed; the other belongs to this running process, whose save could still be in
    // progress, and must stay.
    const std::string stale = ".prefs.json.tmp." + std::to_string(dead) + ".3";
    const std::string own = ".prefs.json.tmp." + std::to_string(::getpid()) + ".0";
    for (const std::string& name : {stale, own}) {
        std::ofstream(temp.path() / name) << "{";
    }
    LogCapture capture;
    PreferenceStore::OpenFile(file);
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{own});
}

TEST(PreferenceStoreTest, SaveFailsWhenTheFolderIsAFile) {
    TempFolder temp;
    ASSERT_TRUE(WriteFileAtomic(temp.path() / "blocker", "not a folder"));
    auto store = PreferenceStore::OpenFile(temp.path() / "blocker" / "prefs.json");
    store->SetInt("CASH", 10);
    LogCapture capture;
    EXPECT_FALSE(store->Save());
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(capture.HasContaining(LogLevel::Error, "[Prefs] Save failed: "));
    EXPECT_EQ(store->SaveCount(), 0);
    EXPECT_EQ(store->GetInt("CASH"), 10);
    EXPECT_EQ(ReadFileBytes(temp.path() / "blocker"), "not a folder");
}

TEST(PreferenceStoreTest, FailedSaveKeepsTheOldFileWholeAndTheNewValuesInMemory) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    auto store = PreferenceStore::OpenFile(file);
    store->SetString("LOAD", "small");
    ASSERT_TRUE(store->Save());
    const std::string old_bytes = *ReadFileBytes(file);

    store->SetString("LOAD", std::string(256 * 1024, 'x'));
    LogCapture capture;
    {
        FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(store->Save());
    }
    EXPECT_TRUE(capture.HasContaining(LogLevel::Error, "[Prefs] Save failed: "));
    EXPECT_EQ(ReadFileBytes(file), old_bytes);
    EXPECT_EQ(Listing(temp.path()), std::vector<std::string>{"prefs.json"});
    EXPECT_EQ(store->GetString("LOAD").size(), 256u * 1024u);

    ASSERT_TRUE(store->Save());
    EXPECT_EQ(store->SaveCount(), 2);
    EXPECT_EQ(PreferenceStore::OpenFile(file)->GetString("LOAD"), store->GetString("LOAD"));
}

TEST(PreferenceStoreTest, InvalidUtf8IsSavedWithReplacementCharacters) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    auto store = PreferenceStore::OpenFile(file);
    // Neither 0xff nor 0xfe can occur in UTF-8, and the key below ends in a lead byte without its
    // continuation. Each of these three bytes becomes one U+FFFD, the bytes EF BF BD, in the file.
    store->SetString("BROKEN", "ok\xff\xfe!");
    store->SetString("BAD_KEY_\xc3", "value");
    store->SetInt("CASH", 100);
    LogCapture capture;
    ASSERT_TRUE(store->Save());
    EXPECT_TRUE(capture.HasContaining(LogLevel::Warning, "not valid UTF-8"));
    EXPECT_EQ(store->GetString("BROKEN"), "ok\xff\xfe!");  // memory is untouched

    // Cleared so that the next check concerns the reload alone: the file as written is valid and
    // must load without any message.
    capture.Clear();
    auto reloaded = PreferenceStore::OpenFile(file);
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(reloaded->GetString("BROKEN"), "ok\xEF\xBF\xBD\xEF\xBF\xBD!");
    EXPECT_EQ(reloaded->GetString("BAD_KEY_\xEF\xBF\xBD"), "value");
    EXPECT_EQ(reloaded->GetInt("CASH"), 100);
}

TEST(PrefsTest, WithoutAStoreLogsOnceAndKeepsValuesInMemory) {
    Prefs::SetCurrent(nullptr);
    LogCapture capture;
    EXPECT_EQ(Prefs::GetInt("CASH", 5), 5);
    Prefs::SetInt("CASH", 10);
    Prefs::SetString("NAME", "driver");
    EXPECT_EQ(Prefs::GetInt("CASH"), 10);
    EXPECT_EQ(Prefs::GetString("NAME"), "driver");
    EXPECT_TRUE(Prefs::HasKey("NAME"));
    Prefs::DeleteKey("NAME");
    EXPECT_FALSE(Prefs::HasKey("NAME"));
    EXPECT_TRUE(Prefs::Save());
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("CASH"));
    EXPECT_EQ(Prefs::Current(), nullptr);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(capture.HasContaining(LogLevel::Error, "[Prefs]"));
}

TEST(PrefsTest, ReachesTheInstalledStore) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    Prefs::SetCurrent(nullptr);
    Prefs::SetInt("LEFT_BEHIND", 1);  // kept by the stand-in only
    auto store = PreferenceStore::OpenFile(file);
    LogCapture capture;
    Prefs::SetCurrent(store.get());
    EXPECT_EQ(Prefs::Current(), store.get());
    EXPECT_FALSE(Prefs::HasKey("LEFT_BEHIND"));
    Prefs::SetInt("CASH", 42);
    Prefs::SetString("TRUCK", "t1");
    EXPECT_TRUE(Prefs::Save());
    EXPECT_EQ(store->SaveCount(), 1);
    EXPECT_EQ(PreferenceStore::OpenFile(file)->GetInt("CASH"), 42);
    EXPECT_EQ(Prefs::GetString("TRUCK"), "t1");
    EXPECT_TRUE(capture.entries().empty());

    Prefs::SetCurrent(nullptr);
    EXPECT_FALSE(Prefs::HasKey("CASH"));
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
}

// Runs in a forked child on its copy of the store: saves alternating contents until killed.
// Each save bumps SAVE_NUMBER; LOAD is all 'a' for odd numbers and all 'b' for even ones.
// Writes to `ready` once the first save is complete.
[[noreturn]] void SaveForever(PreferenceStore& store, const std::string& a, const std::string& b,
                              int ready) {
    // Nothing may leave this function by return or exception, or the child would go on running the
    // parent's test code. It ends through _exit, which skips exit handlers and the flushing of
    // copied stdio buffers. Codes 3, 4 and 5 tell a failed save, a failed pipe write and an
    // exception apart in the status the parent prints.
    try {
        // Counting resumes from the number in the inherited store, so numbers keep rising from one
        // child to the next.
        int number = store.GetInt("SAVE_NUMBER");
        for (bool first = true;; first = false) {
            ++number;
            store.SetInt("SAVE_NUMBER", number);
            // The number and the load change together: save 7 carries all 'a', save 8 all 'b'. A
            // file mixing two saves would therefore show a load that does not fit its number.
            store.SetString("LOAD", number % 2 ? a : b);
            if (!store.Save()) {
                ::_exit(3);
            }
            // Written for the first save alone. The parent closes its end after one byte, so a
            // later write would raise SIGPIPE and end the child with the wrong signal.
            if (first && ::write(ready, "r", 1) != 1) {
                ::_exit(4);
            }
        }
    } catch (...) {
        ::_exit(5);
    }
}

TEST(PreferenceStoreKillTest, KilledSaveLeavesTheOldOrTheNewContent) {
    TempFolder temp;
    const fs::path file = temp.path() / "prefs.json";
    const std::string a(200 * 1024, 'a');
    const std::string b(200 * 1024, 'b');
    auto store = PreferenceStore::OpenFile(file);
    store->SetInt("SAVE_NUMBER", 0);
    store->SetString("LOAD", "initial");
    ASSERT_TRUE(store->Save());

    // A save first builds the JSON, then writes the file. Kills aim at the moment the child's
    // second save writes its file, however long each step takes in this build.
    using std::chrono::microseconds;
    // Uses the steady clock, so a change of the system time cannot distort the measured duration.
    auto timed = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
    };
    store->SetString("LOAD", a);
    // A full save is timed first, then a bare write of the same bytes. The difference approximates
    // the time spent building the JSON.
    const microseconds cycle = timed([&] { ASSERT_TRUE(store->Save()); });
    const std::string bytes = *ReadFileBytes(file);
    const microseconds io = timed([&] { ASSERT_TRUE(WriteFileAtomic(file, bytes)); });
    store->SetString("LOAD", "initial");
    ASSERT_TRUE(store->Save());

    std::mt19937 random(1234567);
    // The delay starts when the child's first save is done. With a cycle of 5 ms and 2 ms of io,
    // the second save writes at about 3 to 5 ms, and kills fall between 3 and 7 ms. The lower
    // bound is held at 0 because the two separate measurements could make io longer than the
    // cycle.
    std::uniform_int_distribution<std::int64_t> delay_us(
        std::max<std::int64_t>(0, (cycle - io).count()), (cycle + io).count());
    int last_number = 0;
    for (int round = 0; round < 40; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // Does not return, so the child never reaches the parent's steps below.
            SaveForever(*store, a, b, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        // Blocks until the first save is complete. The parent has closed its own write end, so if
        // the child dies early the read returns 0 instead of waiting forever.
        const ssize_t got = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        if (got == 1) {
            std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // Reaping the child before the file is opened ensures that nothing is still writing, and
        // that the process id in its temporary's name no longer belongs to a live or zombie
        // process.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(got, 1) << "the child stopped before its first save, status " << status;
        // A child that left through _exit has not been killed during a save, so that round would
        // prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        LogCapture capture;
        // This replaces the store that the next child inherits, so its numbering continues from
        // what the file really holds. If number 7 was found, the next child begins with 8.
        store = PreferenceStore::OpenFile(file);
        ASSERT_TRUE(capture.entries().empty()) << capture.entries()[0].text;
        ASSERT_EQ(store->Keys(), (std::vector<std::string>{"LOAD", "SAVE_NUMBER"}));
        const int number = store->GetInt("SAVE_NUMBER");
        // Each child finished at least one save, so the file only moves forward.
        ASSERT_GT(number, last_number) << "round " << round;
        const std::string load = store->GetString("LOAD");
        // Compares all 204800 bytes, so a truncated or mixed load fails even if its beginning is
        // right.
        ASSERT_TRUE(load == (number % 2 ? a : b))
            << "round " << round << ": save " << number << " holds " << load.size()
            << " bytes starting with '" << load.substr(0, 1) << "'";
        last_number = number;
    }
    // Checks that no round, including its reopening, caused the file to be set aside as damaged.
    for (const std::string& name : Listing(temp.path())) {
        EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace engine

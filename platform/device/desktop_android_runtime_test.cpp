#include "platform/device/desktop_android_runtime.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/core/file_test_support.h"
#include "platform/core/files.h"
#include "platform/data/testing.h"
#include "platform/device/android_permission.h"
#include "platform/device/java_object.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::Listing;
using testing::TempFolder;

class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override { store().SetPicturesFolder(pictures.path()); }
    DesktopAndroidRuntime& rt() { return te.engine().GetService<DesktopAndroidRuntime>(); }
    DesktopMediaStore& store() { return rt().MediaStore(); }

    // With pending set, the columns suit level 29 and up; without it they suit the levels below.
    // is_pending is added last, which a later test relies on when it looks at columns.back().
    MediaColumns Photo(const std::string& name, bool pending, const std::string& album = "Album") {
        MediaColumns c = {{"title", name}, {"_display_name", name}, {"mime_type", "image/png"}};
        if (pending) {
            c.emplace_back("relative_path", "Pictures/" + album);
            c.emplace_back("is_pending", int32_t{1});
        }
        return c;
    }
    // One whole photo written through the store, published as it would be at its level.
    int64_t Save(const std::string& name, const std::string& bytes, bool pending = true) {
        // The level has to fit the columns: relative_path is refused at 28, so pending photos are
        // inserted at 33.
        const std::optional<int64_t> id =
            store().Insert(Photo(name, pending), pending ? 33 : 28, true);
        EXPECT_TRUE(id);
        const int64_t s = *store().OpenOutputStream(*id);
        store().Write(s, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        store().Close(s);
        // A pending photo becomes visible only with this update. The other kind was already
        // published by Close.
        if (pending)
            store().Update(*id, {{"is_pending", int32_t{0}}});
        return *id;
    }
    std::string Read(const fs::path& file) { return ReadFileBytes(file).value_or("<missing>"); }

    // Declared before the engine and so destroyed after it: the folder still exists while the
    // store shuts down.
    TempFolder pictures;
    TestEngine te;
};

TEST_F(DeviceTest, TheBridgeReadsTheNamedMembersAndReleasesEveryHandle) {
    {
        JavaObject version = JavaObject::FindClass("android.os.Build$VERSION");
        EXPECT_EQ(version.GetStaticInt("SDK_INT"), 33);
        rt().SetApiLevel(28);
        EXPECT_EQ(version.GetStaticInt("SDK_INT"), 28);
        JavaObject columns = JavaObject::FindClass("android.provider.MediaStore$MediaColumns");
        EXPECT_EQ(columns.GetStaticString("DISPLAY_NAME"), "_display_name");
        EXPECT_EQ(columns.GetStaticString("MIME_TYPE"), "mime_type");
        // As on a phone, the column exists from level 29 on.
        EXPECT_THROW(columns.GetStaticString("RELATIVE_PATH"), JavaError);
        rt().SetApiLevel(29);
        EXPECT_EQ(columns.GetStaticString("RELATIVE_PATH"), "relative_path");
        JavaObject media = JavaObject::FindClass("android.provider.MediaStore$Images$Media");
        JavaObject uri = media.GetStaticObject("EXTERNAL_CONTENT_URI");
        EXPECT_EQ(uri.CallString("toString"), "content://media/external/images/media");
        JavaObject intent = JavaObject::New("android.content.Intent", {std::string("A")});
        intent.CallObject("setData", {uri.arg()});
        JavaObject activity = JavaObject::CurrentActivity();
        activity.Call("sendBroadcast", {intent.arg()});
        ASSERT_EQ(rt().broadcasts.size(), 1u);
        EXPECT_EQ(rt().broadcasts[0].action, "A");
        EXPECT_EQ(rt().broadcasts[0].data, "content://media/external/images/media");
        EXPECT_GT(rt().LiveHandles(), 0u);
    }
    EXPECT_EQ(rt().LiveHandles(), 0u);
}

TEST_F(DeviceTest, MissingMembersAndNoRuntimeAreCatchableErrorsWithAMessage) {
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"class", [] { JavaObject::FindClass("android.os.Nothing"); }, "ClassNotFoundException"},
        {"field", [] { JavaObject::FindClass("android.os.Build$VERSION").GetStaticInt("RELEASE"); },
         "NoSuchFieldError"},
        {"method", [] { JavaObject::CurrentActivity().Call("finishAffinity"); },
         "NoSuchMethodError"},
        {"argument kind",
         [] {
             JavaObject::New("android.content.ContentValues")
                 .Call("put", {std::string("k"), JavaNull{}});
         },
         "NoSuchMethodError"},
        {"result kind", [] { JavaObject::CurrentActivity().CallInt("getContentResolver"); },
         "ClassCastException"},
        {"null object", [] { JavaObject().Call("toString"); }, "NullPointerException"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const JavaError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(rt().LiveHandles(), 0u);
    }
    rt().SetPresent(false);
    EXPECT_THROW(JavaObject::FindClass("android.os.Build$VERSION"), JavaError);
    EXPECT_THROW(JavaObject::CurrentActivity(), JavaError);
    EXPECT_FALSE(AndroidPermission::HasUserAuthorizedPermission("p"));
}

TEST_F(DeviceTest, APendingEntryIsHiddenUntilReleasedAndLandsInItsAlbum) {
    // Passes false for the write permission, which level 33 does not need.
    const int64_t id = *store().Insert(Photo("Photo_1.png", true), 33, false);
    const int64_t s = *store().OpenOutputStream(id);
    store().Write(s, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("png"), 3));
    store().Close(s);
    const fs::path album = pictures.path() / "Album";
    for (const std::string& name : Listing(album))
        EXPECT_EQ(name[0], '.') << name;  // hidden while pending
    // The result is the number of entries changed.
    EXPECT_EQ(store().Update(id, {{"is_pending", int32_t{0}}}), 1);
    EXPECT_EQ(Listing(album), std::vector<std::string>{"Photo_1.png"});
    EXPECT_EQ(Read(album / "Photo_1.png"), "png");
    const auto* entry = store().Find(id);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->published);
    // Photo put this column last with the value 1; the update has set it to 0.
    EXPECT_EQ(entry->columns.back(), (std::pair<std::string, MediaValue>("is_pending", 0)));
}

// A save killed part way leaves its staging file; the next save in that folder clears it, but
// never one that a running game may still be writing.
TEST_F(DeviceTest, StagingFilesNameTheirProcessAndThoseOfEndedOnesGoAtTheNextInsert) {
    const fs::path album = pictures.path() / "Album";
    fs::create_directories(album);
    const std::string dead = std::to_string(testing::DeadPid());
    const std::string running = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    const std::vector<std::pair<std::string, bool>> cases = {
        {".pending-" + dead + "-1-Photo.png", true},
        {".pending-" + dead + "-12-Photo (1).png", true},
        {".pending-" + running + "-1-Photo.png", false},  // another game is saving it
        {".pending-" + own + "-7-Photo.png", false},
        {".pending-3-Photo.png", false},  // no owner to ask
        {".pending-" + dead + "-x-Photo.png", false},
        {".pending-" + dead + "-1-", false},
        {".pending--1-Photo.png", false},
        {"Photo.png", false},
    };
    for (const auto& [name, stale] : cases)
        std::ofstream(album / name) << name;
    fs::create_directory(album / (".pending-" + dead + "-2-Folder.png"));

    const int64_t id = *store().Insert(Photo("Photo.png", true), 33, false);
    for (const auto& [name, stale] : cases)
        EXPECT_EQ(fs::exists(album / name), !stale) << name;
    EXPECT_TRUE(fs::is_directory(album / (".pending-" + dead + "-2-Folder.png")));
    // Two games saving "Photo.png" in the same second stage it apart.
    EXPECT_EQ(store().Find(id)->file,
              album / (".pending-" + own + "-" + std::to_string(id) + "-Photo.png"));
}

TEST_F(DeviceTest, NameClashesAreNumberedAndNothingIsOverwritten) {
    const fs::path album = pictures.path() / "Album";
    ASSERT_TRUE(EnsureFolder(album));
    // This file was not made by the store, so it stands for a user's own picture that must keep
    // its name and content.
    ASSERT_TRUE(WriteFileAtomic(album / "Photo.png", "mine"));
    // Photo.png is taken, so this one becomes Photo (1).png and the next Photo (2).png.
    Save("Photo.png", "a");
    Save("Photo.png", "b");
    EXPECT_EQ(Listing(album),
              (std::vector<std::string>{"Photo (1).png", "Photo (2).png", "Photo.png"}));
    EXPECT_EQ(Read(album / "Photo.png"), "mine");
    EXPECT_EQ(Read(album / "Photo (2).png"), "b");
    // Below level 29 the photo goes in the pictures folder, published when its stream closes.
    Save("Photo.png", "c", false);
    // The pictures folder is separate from the album, so c kept the plain name there and numbering
    // starts again with d as Photo (1).png.
    Save("Photo.png", "d", false);
    EXPECT_EQ(Read(pictures.path() / "Photo.png"), "c");
    EXPECT_EQ(Read(pictures.path() / "Photo (1).png"), "d");
    // Four saves make four entries; the file written by hand is not one of them.
    EXPECT_EQ(store().entries().size(), 4u);
}

TEST_F(DeviceTest, RefusedValuesThrowAndFaultsGiveNoneOrAFailedWrite) {
    const struct {
        const char* what;
        MediaColumns columns;
        int level;
        bool may_write;
    } refused[] = {
        {"no name", Photo("", true), 33, true},
        {"name with a slash", Photo("a/b.png", true), 33, true},
        {"album leaves the folder", Photo("p.png", true, ".."), 33, true},
        {"not an image", {{"_display_name", "x.txt"}, {"mime_type", "text/plain"}}, 33, true},
        {"no permission below 29", Photo("p.png", false), 28, false},
        {"relative path below 29", Photo("p.png", true), 28, true},
        {"outside Pictures",
         {{"_display_name", "p.png"}, {"mime_type", "image/png"}, {"relative_path", "Music/x"}},
         33,
         true},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(store().Insert(c.columns, c.level, c.may_write), JavaError);
    }
    EXPECT_TRUE(store().entries().empty());

    store().fail_insert = true;
    EXPECT_FALSE(store().Insert(Photo("p.png", true), 33, true));
    store().fail_insert = false;
    const int64_t id = *store().Insert(Photo("p.png", true), 33, true);
    store().fail_open_stream = true;
    EXPECT_FALSE(store().OpenOutputStream(id));
    store().fail_open_stream = false;
    store().fail_write = true;
    const int64_t s = *store().OpenOutputStream(id);
    EXPECT_THROW(store().Write(s, {}), JavaError);
    store().Close(s);
    EXPECT_EQ(store().OpenStreams(), 0u);
    store().Update(id, {{"is_pending", int32_t{0}}});
    EXPECT_FALSE(store().Find(id)->published);  // a failed write is never published
    EXPECT_EQ(store().Delete(id), 1);
    EXPECT_EQ(store().Delete(id), 0);
    EXPECT_TRUE(Listing(pictures.path() / "Album").empty());
}

TEST_F(DeviceTest, PermissionRequestsAreAnsweredAsConfigured) {
    const char* p = DesktopAndroidRuntime::kWriteExternalStorage;
    EXPECT_FALSE(AndroidPermission::HasUserAuthorizedPermission(p));
    // The request below is still answered at once, but with a refusal.
    rt().grant_requests = false;
    AndroidPermission::RequestUserPermission(p);
    EXPECT_FALSE(AndroidPermission::HasUserAuthorizedPermission(p));
    rt().grant_requests = true;
    AndroidPermission::RequestUserPermission(p);
    EXPECT_TRUE(AndroidPermission::HasUserAuthorizedPermission(p));
    // The refused request is recorded as well as the granted one.
    EXPECT_EQ(rt().permission_requests.size(), 2u);
}

}  // namespace
}  // namespace engine

#include "platform/gallery/gallery_service.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/gallery/scripted_gallery_picker.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

// Writes what reaches the game, in order: focus changes and pick answers.
struct Journal : Component {
    std::vector<std::string> seen;
    void OnApplicationFocus(bool focused) override { seen.push_back(focused ? "focus" : "blur"); }
    GalleryService::Callback Recorder() {
        // Captures the component itself, so the journal must be alive whenever a recorded pick is
        // answered.
        return [this](std::optional<std::string> path) {
            seen.push_back(path ? "path " + *path : "cancel");
        };
    }
};

class GalleryServiceTest : public ::testing::Test {
  protected:
    GalleryService& gallery() { return test.engine().GetService<GalleryService>(); }

    TestEngine test;
    // Declared after the engine, which the picker and the journal both need when they are set up.
    ScriptedGalleryPicker& picker = ScriptedGalleryPicker::Install(test.engine());
    Journal* journal = GameObject::Create("journal")->AddComponent<Journal>();
};

TEST_F(GalleryServiceTest, AnAnswerGivenInsideTheCallArrivesBeforeItReturnsWithoutFocusChange) {
    picker.QueuePath("/pics/a.png");
    gallery().PickImage(journal->Recorder(), "Pilih gambar", "image/*");
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"path /pics/a.png"}));
    EXPECT_FALSE(gallery().PickOpen());
    ASSERT_EQ(picker.requests().size(), 1u);
    EXPECT_EQ(picker.requests()[0].title, "Pilih gambar");
    EXPECT_EQ(picker.requests()[0].mime, "image/*");
    test.Step(2);
    EXPECT_EQ(journal->seen.size(), 1u);
}

TEST_F(GalleryServiceTest, ALaterAnswerComesAfterTheFocusIsBack) {
    picker.QueuePath("/pics/b.jpg", 3);
    gallery().PickImage(journal->Recorder(), "Pilih gambar untuk tekstur", "image/*");
    EXPECT_TRUE(gallery().PickOpen());
    ASSERT_NE(gallery().OpenRequest(), nullptr);
    EXPECT_EQ(gallery().OpenRequest()->title, "Pilih gambar untuk tekstur");
    test.Step(2);
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"blur"}));
    test.Step();
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"blur", "focus", "path /pics/b.jpg"}));
    EXPECT_FALSE(gallery().PickOpen());
}

TEST_F(GalleryServiceTest, TheWindowComingBackWhileTheChooserIsOpenGivesNoFocus) {
    // Nothing is queued, so the chooser stays open until Answer is called.
    gallery().PickImage(journal->Recorder(), "t", "image/*");
    test.Step();
    test.engine().SetFocus(false);  // the player went to the file manager and came back
    test.Step();
    test.engine().SetFocus(true);
    test.Step();
    // The pick holds the focus, so neither losing the window nor getting it back adds an entry
    // after the first blur.
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"blur"}));
    // With the window away, the end of the pick can't give focus back. The path arrives without
    // it, and the focus follows when the window returns.
    test.engine().SetFocus(false);  // the window is away when the answer comes
    picker.Answer("/pics/g.png");
    test.Step();
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"blur", "path /pics/g.png"}));
    test.engine().SetFocus(true);
    test.Step();
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"blur", "path /pics/g.png", "focus"}));
}

TEST_F(GalleryServiceTest, ACancelIsAnAnswerWithoutAPath) {
    picker.QueueCancel();
    // The first cancel is given inside its call and the second a frame later, so only the second
    // pick brings a blur and a focus.
    picker.QueueCancel(1);
    gallery().PickImage(journal->Recorder(), "t", "image/*");
    gallery().PickImage(journal->Recorder(), "t", "image/*");
    test.Step();
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"cancel", "blur", "focus", "cancel"}));
}

TEST_F(GalleryServiceTest, ASecondPickWhileOneIsOpenIsCancelledAtOnce) {
    std::vector<std::string> second;
    gallery().PickImage(journal->Recorder(), "first", "image/*");
    gallery().PickImage([&](std::optional<std::string> p) { second.push_back(p ? *p : "cancel"); },
                        "second", "image/*");
    EXPECT_EQ(second, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(picker.requests().size(), 1u);
    EXPECT_EQ(gallery().OpenRequest()->title, "first");
    ASSERT_TRUE(picker.Answer("/pics/first.png"));
    test.Step();
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"blur", "focus", "path /pics/first.png"}));
}

TEST_F(GalleryServiceTest, AnAnswerFromAWorkerThreadIsHandedToTheMainThread) {
    const std::thread::id main = std::this_thread::get_id();
    std::thread::id called_on;
    gallery().PickImage([&](std::optional<std::string>) { called_on = std::this_thread::get_id(); },
                        "t", "image/*");
    std::thread([&] { picker.Answer("/pics/c.png"); }).join();
    // A default id belongs to no thread, so the callback hasn't run although the worker has
    // already answered and been joined.
    EXPECT_EQ(called_on, std::thread::id());
    test.Step();
    EXPECT_EQ(called_on, main);
}

TEST_F(GalleryServiceTest, TheAnswerIsDroppedOnceItsOwnerIsDestroyed) {
    bool called = false;
    picker.QueuePath("/pics/d.png", 1);
    gallery().PickImage([&](std::optional<std::string>) { called = true; }, "t", "image/*",
                        journal);
    Destroy(journal->gameObject());
    test.Step(2);
    EXPECT_FALSE(called);
    EXPECT_FALSE(gallery().PickOpen());
}

TEST_F(GalleryServiceTest, ADroppedPictureAnswersTheOpenPick) {
    LogCapture log;
    EXPECT_FALSE(gallery().FileDropped("/pics/early.png"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Info, "no pick open"));
    gallery().PickImage(journal->Recorder(), "t", "image/png");
    EXPECT_FALSE(gallery().FileDropped("/docs/notes.txt"));
    EXPECT_FALSE(gallery().FileDropped("/pics/photo.jpg"));  // the filter takes PNG only
    EXPECT_TRUE(gallery().PickOpen());
    EXPECT_TRUE(gallery().FileDropped("/pics/Drop.PNG"));
    EXPECT_FALSE(picker.IsOpen());
    test.Step();
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"blur", "focus", "path /pics/Drop.PNG"}));
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
}

TEST_F(GalleryServiceTest, ReplacingThePickerCancelsTheOpenPick) {
    gallery().PickImage(journal->Recorder(), "t", "image/*");
    // The service owns its picker, so the fixture's `picker` reference must not be used after this
    // replacement.
    ScriptedGalleryPicker::Install(test.engine());
    test.Step();
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"blur", "focus", "cancel"}));
}

TEST_F(GalleryServiceTest, ACallbackThatThrowsIsLoggedAndTheNextPickWorks) {
    LogCapture log;
    picker.QueuePath("/pics/e.png");
    picker.QueuePath("/pics/f.png");
    // The callback throws inside PickImage, yet nothing reaches the test: the service logs the
    // error and returns normally.
    gallery().PickImage([](std::optional<std::string>) { throw std::runtime_error("boom"); }, "t",
                        "image/*");
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "boom"));
    // Works because the failed pick was cleared before its callback ran.
    gallery().PickImage(journal->Recorder(), "t", "image/*");
    EXPECT_EQ(journal->seen, (std::vector<std::string>{"path /pics/f.png"}));
}

}  // namespace
}  // namespace engine

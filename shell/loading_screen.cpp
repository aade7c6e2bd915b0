#include "shell/loading_screen.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_listener.h"
#include "platform/core/log.h"
#include "platform/data/resources.h"
#include "platform/data/template.h"
#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/sprite.h"

namespace game {

namespace Log = engine::Log;
using engine::Ref;
using engine::Sprite;

namespace {

constexpr const char* kTemplateName = "LoadingScreen";
// The load progress that counts as a full bar: 0.45 is shown as 0.5.
constexpr float kHeldProgress = 0.9f;
constexpr float kBarSpeed = 1.5f;  // of the whole bar per real second
constexpr float kActivationDelay = 0.1f;

// Looks at the root object's own components only, so a loading screen on a child doesn't count.
bool TemplateHoldsLoadingScreen(const engine::Template& tpl) {
    const auto& components = tpl.root().find("components");
    if (components == tpl.root().end() || !components->is_array())
        return false;
    for (const auto& c : *components)
        if (c.is_object() && c.value("type", std::string()) == "LoadingScreen")
            return true;
    return false;
}

// Holds the listener's pause for a load routine and clears it when the routine ends or is
// stopped, so no stop can leave the game silent.
class AudioPause {
  public:
    AudioPause() = default;
    AudioPause(const AudioPause&) = delete;
    AudioPause& operator=(const AudioPause&) = delete;
    ~AudioPause() { Release(); }
    void Hold() {
        engine::AudioListener::SetPause(true);
        held_ = true;
    }
    void Release() {
        if (held_)
            engine::AudioListener::SetPause(false);
        held_ = false;
    }

  private:
    bool held_ = false;
};

}  // namespace

Ref<LoadingScreen> LoadingScreen::_instance;

void LoadingScreen::Fields(engine::TypeBuilder<LoadingScreen>& t) {
    t.Field("canvasGroup", &LoadingScreen::canvasGroup);
    t.Field("background", &LoadingScreen::background);
    t.Field("logo", &LoadingScreen::logo);
    t.Field("progressSlider", &LoadingScreen::progressSlider);
    t.Field("fadeDuration", &LoadingScreen::fadeDuration);
    t.Field("blockInputWhileVisible", &LoadingScreen::blockInputWhileVisible);
    t.Field("pauseAudioWhileLoading", &LoadingScreen::pauseAudioWhileLoading);
}

ENGINE_REGISTER_COMPONENT(LoadingScreen);

// Gives 'Town' for a scene asked for by name and #3 for build index 3.
std::string LoadingScreen::SceneRef::Label() const {
    return name.empty() ? "#" + std::to_string(index) : "'" + name + "'";
}

void LoadingScreen::Awake() {
    // A second copy leaves before it touches the shared reference or the overlay's state.
    if (_instance && _instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    _instance = this;
    engine::DontDestroyOnLoad(gameObject());
    if (!canvasGroup)
        canvasGroup = GetComponent<engine::CanvasGroup>();
    if (engine::CanvasGroup* group = canvasGroup.get()) {
        // Starts invisible and lets input through, whatever the template holds.
        group->alpha = 0;
        group->blocksRaycasts = false;
    }
    SetProgress(0);
}

// Returns the live instance or builds one from the template, and null if that fails. The template
// is checked before it is instantiated, so a wrong one leaves no stray object behind. The last
// line relies on Awake having filled _instance during the instantiation.
LoadingScreen* LoadingScreen::EnsureInstance() {
    if (LoadingScreen* live = _instance.get())
        return live;
    Ref<engine::Template> tpl = engine::Resources::LoadTemplate(kTemplateName);
    if (!tpl || !TemplateHoldsLoadingScreen(*tpl)) {
        Log::Error(
            "[LoadingScreen] Prefab 'Resources/LoadingScreen' tidak ditemukan. Buat prefab "
            "LoadingScreen dan letakkan di folder Resources.");
        return nullptr;
    }
    engine::InstantiateUnder(tpl, nullptr);
    return _instance.get();
}

// A null picture means no change, so the image keeps the one it has.
void LoadingScreen::SetPictures(const Ref<Sprite>& backgroundPicture,
                                const Ref<Sprite>& logoPicture) {
    if (backgroundPicture)
        if (engine::Image* image = background.get())
            image->sprite = backgroundPicture;
    if (logoPicture)
        if (engine::Image* image = logo.get())
            image->sprite = logoPicture;
}

// Callers must return at once when this gives true; the warning names both the running load and
// the refused request.
bool LoadingScreen::RefusedDuringLoad(const std::string& what) const {
    if (!loading_)
        return false;
    Log::Warning("[LoadingScreen] Scene " + loading_label_ + " masih dimuat; " + what +
                 " diabaikan.");
    return true;
}

void LoadingScreen::ShowOverlay(Ref<Sprite> backgroundPicture, Ref<Sprite> logoPicture) {
    LoadingScreen* self = EnsureInstance();
    if (!self)
        return;
    // Comes before the refusal check, so the pictures change even when the request itself is
    // turned down during a load.
    self->SetPictures(backgroundPicture, logoPicture);
    if (self->RefusedDuringLoad("ShowOverlay"))
        return;
    // Stops a fade still under way, since two of them would write the same alpha in turn. Starting
    // first would stop the new routine as well.
    self->StopAllRoutines();
    self->StartRoutine(self->Co_ShowOverlay());
}

void LoadingScreen::HideOverlay() {
    // Uses the existing instance only: with none there is nothing to hide, and creating one would
    // be pointless.
    LoadingScreen* self = _instance.get();
    if (!self || self->RefusedDuringLoad("HideOverlay"))
        return;
    self->StopAllRoutines();
    self->StartRoutine(self->Co_Fade(0));
}

void LoadingScreen::LoadSceneAsync(const std::string& sceneName, Ref<Sprite> backgroundPicture,
                                   Ref<Sprite> logoPicture) {
    // An index of -1 goes with a name, and an empty name with an index; Co_Load picks by whether
    // the name is empty.
    StartLoad({sceneName, -1}, backgroundPicture, logoPicture);
}

void LoadingScreen::LoadSceneAsync(int buildIndex, Ref<Sprite> backgroundPicture,
                                   Ref<Sprite> logoPicture) {
    StartLoad({std::string(), buildIndex}, backgroundPicture, logoPicture);
}

void LoadingScreen::StartLoad(const SceneRef& scene, const Ref<Sprite>& backgroundPicture,
                              const Ref<Sprite>& logoPicture) {
    LoadingScreen* self = EnsureInstance();
    if (!self)
        return;
    self->SetPictures(backgroundPicture, logoPicture);
    // The first load wins: stopping it would leave its operation held for good.
    if (self->RefusedDuringLoad("permintaan memuat scene " + scene.Label()))
        return;
    self->StopAllRoutines();
    self->StartRoutine(self->Co_Load(scene));
}

void LoadingScreen::SetProgress(float value) {
    if (engine::Slider* slider = progressSlider.get())
        slider->SetValue(value);
}

// The lower bound also keeps the division by the duration in Co_Fade valid.
float LoadingScreen::FadeSeconds() const {
    return std::clamp(fadeDuration, 0.1f, 2.0f);
}

engine::Routine LoadingScreen::Co_ShowOverlay() {
    co_await Co_Fade(1);
    SetProgress(0);
}

engine::Routine LoadingScreen::Co_Fade(float target) {
    if (!canvasGroup)
        co_return;
    canvasGroup->blocksRaycasts = blockInputWhileVisible;
    const float start = canvasGroup->alpha;
    const float duration = FadeSeconds();
    float t = 0;
    while (t < duration) {
        t += engine::Time::UnscaledDeltaTime();
        engine::CanvasGroup* group = canvasGroup.get();
        if (!group)
            co_return;
        group->alpha = start + (target - start) * std::clamp(t / duration, 0.0f, 1.0f);
        co_await engine::NextFrame();
    }
    engine::CanvasGroup* group = canvasGroup.get();
    if (!group)
        co_return;
    group->alpha = target;
    if (std::abs(target) < 1e-6f)
        group->blocksRaycasts = false;
}

engine::Routine LoadingScreen::Co_Load(SceneRef scene) {
    // Ends the pending state however this routine ends; an operation still held is let go, so
    // that it can't keep later loads waiting.
    struct Pending {
        LoadingScreen* owner;
        ~Pending() {
            if (owner->operation_ && !owner->operation_->IsDone())
                owner->operation_->allowSceneActivation = true;
            owner->operation_.reset();
            owner->loading_ = false;
        }
    } pending{this};
    loading_ = true;
    loading_label_ = scene.Label();
    co_await Co_Fade(1);
    AudioPause audio;
    if (pauseAudioWhileLoading)
        audio.Hold();
    operation_ = scene.name.empty() ? engine::SceneManager::LoadSceneAsync(scene.index)
                                    : engine::SceneManager::LoadSceneAsync(scene.name);
    if (!operation_) {
        // The engine has logged why; the game must not stay behind the overlay.
        audio.Release();
        loading_ = false;
        co_await Co_Fade(0);
        co_return;
    }
    operation_->allowSceneActivation = false;
    co_await UpdateProgressUntilReady(operation_);
    operation_.reset();
    loading_ = false;
    audio.Release();
    co_await Co_Fade(0);
}

engine::Routine LoadingScreen::UpdateProgressUntilReady(
    std::shared_ptr<engine::SceneLoadOperation> op) {
    shown_ = 0;
    while (true) {
        if (op->IsDone()) {
            SetProgress(1);
            co_return;
        }
        const float p = std::clamp(op->progress() / kHeldProgress, 0.0f, 1.0f);
        const float step = kBarSpeed * engine::Time::UnscaledDeltaTime();
        if (std::abs(p - shown_) <= step)
            shown_ = p;
        else
            shown_ += p > shown_ ? step : -step;
        SetProgress(shown_);
        if (p >= 1 && shown_ >= 0.999f) {
            co_await engine::WaitForSecondsRealtime(kActivationDelay);
            op->allowSceneActivation = true;
        }
        co_await engine::NextFrame();
    }
}

}  // namespace game

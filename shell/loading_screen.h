#pragma once

#include <memory>
#include <string>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/routine.h"

namespace engine {
class CanvasGroup;
class Image;
class SceneLoadOperation;
class Slider;
class Sprite;
}  // namespace engine

namespace game {

// The one full-screen loading overlay of the game, made on first use from the built-in
// template "LoadingScreen" and kept across scene loads. Driven through its static interface:
// every call stops what the overlay was doing, so the latest call wins, except that a scene load
// once asked for runs to its end: while it is pending a further load, show or hide is ignored
// with a warning. All of its timing is real time, so it works at time scale 0.
class LoadingScreen : public engine::Component {
  public:
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::Image> background;
    engine::Ref<engine::Image> logo;
    engine::Ref<engine::Slider> progressSlider;
    // Seconds of every fade, whatever the distance to the target opacity (0.1..2).
    float fadeDuration = 0.35f;
    bool blockInputWhileVisible = true;
    bool pauseAudioWhileLoading = false;

    static engine::Ref<LoadingScreen> _instance;

    // The live overlay, or none.
    static LoadingScreen* Instance() { return _instance.get(); }
    static void ShowOverlay(engine::Ref<engine::Sprite> backgroundPicture = {},
                            engine::Ref<engine::Sprite> logoPicture = {});
    // Does not create an overlay.
    static void HideOverlay();
    static void LoadSceneAsync(const std::string& sceneName,
                               engine::Ref<engine::Sprite> backgroundPicture = {},
                               engine::Ref<engine::Sprite> logoPicture = {});
    static void LoadSceneAsync(int buildIndex, engine::Ref<engine::Sprite> backgroundPicture = {},
                               engine::Ref<engine::Sprite> logoPicture = {});

    // A load asked for whose scene has not yet been activated (or refused).
    bool loading() const { return loading_; }
    // The bar value on screen in the current load.
    float shown() const { return shown_; }
    // The engine's operation of the pending load; none before it starts and once it ended.
    const std::shared_ptr<engine::SceneLoadOperation>& operation() const { return operation_; }

    void Awake() override;

    static void Fields(engine::TypeBuilder<LoadingScreen>& t);

  private:
    // A scene to load: by name, or by build index when the name is empty.
    struct SceneRef {
        std::string name;
        int index = -1;
        std::string Label() const;
    };

    static LoadingScreen* EnsureInstance();
    static void StartLoad(const SceneRef& scene,
                          const engine::Ref<engine::Sprite>& backgroundPicture,
                          const engine::Ref<engine::Sprite>& logoPicture);
    void SetPictures(const engine::Ref<engine::Sprite>& backgroundPicture,
                     const engine::Ref<engine::Sprite>& logoPicture);
    // True (warned) while a load is pending: the request `what` is then not run.
    bool RefusedDuringLoad(const std::string& what) const;
    void SetProgress(float value);
    float FadeSeconds() const;

    engine::Routine Co_ShowOverlay();
    engine::Routine Co_Load(SceneRef scene);
    engine::Routine UpdateProgressUntilReady(std::shared_ptr<engine::SceneLoadOperation> op);
    engine::Routine Co_Fade(float target);

    bool loading_ = false;
    std::shared_ptr<engine::SceneLoadOperation> operation_;
    std::string loading_label_;
    float shown_ = 0;
};

}  // namespace game

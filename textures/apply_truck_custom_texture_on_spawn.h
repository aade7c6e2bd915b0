#pragma once

#include <string>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/render/renderer.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/component.h"
#include "platform/scene/routine.h"
#include "textures/picture_file.h"
#include "textures/truck_texture_targets_by_material.h"

namespace game {

// Paints a truck's saved livery on the driving model before its first frame, on exactly the
// renderer slots its material target list names, through per-renderer property blocks. The file
// is decoded off the main thread, so the livery shows a few frames after the truck appears.
class ApplyTruckCustomTextureOnSpawn : public engine::Component {
  public:
    void Start() override;
    void OnDestroy() override;

    engine::Texture2D* applied() const { return _applied.get(); }

    static void Fields(engine::TypeBuilder<ApplyTruckCustomTextureOnSpawn>& t);

  private:
    engine::Routine ApplyWhenLoaded(std::string path, PictureFile::AsyncLoad load);
    void Apply(const std::string& path, const PictureFile::Loaded& loaded);
    static engine::Texture2D* LoadNonReadable(const std::string& path,
                                              const PictureFile::Loaded& loaded);
    static void ApplyByMaterialMap(engine::GameObject* root, engine::Texture2D* texture,
                                   const TruckTextureTargetsByMaterial::PropertyMap& map);
    static void SetTextureMPB(engine::Renderer* renderer, int slot, const std::string& property,
                              engine::Texture* texture);

    engine::Ref<engine::Texture2D> _applied;
};

}  // namespace game

/*
 * Ties a dropdown to the quality levels. Awake finds the dropdowns, subscribes to one of them,
 * fills it with the level names, then shows and applies the level from
 * QualityBootstrap::SavedLevel. A later pick raises the change event, which leads through
 * ApplyAndSave to the quality settings and the preferences. Changes made by the code itself use
 * SetValueWithoutNotify, so only a raised event leads to a save.
 */
#include "shell/quality_dropdown.h"

#include "platform/data/type_registry.h"
#include "platform/prefs/prefs.h"
#include "platform/render/quality_settings.h"
#include "platform/scene/game_object.h"
#include "shell/quality_bootstrap.h"

namespace game {

using engine::Dropdown;
using engine::QualitySettings;
using engine::TextDropdown;

void QualityDropdown::Fields(engine::TypeBuilder<QualityDropdown>& t) {
    t.Field("textDropdown", &QualityDropdown::textDropdown);
    t.Field("basicDropdown", &QualityDropdown::basicDropdown);
    t.Method("RefreshFromCurrent", &QualityDropdown::RefreshFromCurrent);
    t.Method("ApplyQuality", &QualityDropdown::ApplyQuality);
}

ENGINE_REGISTER_COMPONENT(QualityDropdown);

namespace {

// The toolkit's own dropdown on the object: a text-widget one is of the other kind.
Dropdown* BasicDropdownOn(engine::GameObject* object) {
    // TextDropdown derives from Dropdown, so a search for Dropdown can return text ones as well;
    // the cast filters them out.
    for (Dropdown* d : object->GetComponents<Dropdown>())
        if (!dynamic_cast<TextDropdown*>(d))
            return d;
    return nullptr;
}

}  // namespace

void QualityDropdown::Awake() {
    if (!textDropdown)
        textDropdown = gameObject()->GetComponent<TextDropdown>();
    if (!basicDropdown)
        basicDropdown = BasicDropdownOn(gameObject());
    QualitySettings* quality = QualitySettings::Current();
    Dropdown* filled = nullptr;
    if (textDropdown) {
        filled = textDropdown.get();
        textDropdown->onValueChanged.AddListener(this, &QualityDropdown::OnDropdownChangedText);
    } else if (basicDropdown) {
        filled = basicDropdown.get();
        basicDropdown->onValueChanged.AddListener(this, &QualityDropdown::OnDropdownChangedBasic);
    }
    // The options must be in place before the value is set below, because a dropdown limits its
    // value to the options it has.
    if (filled && quality) {
        filled->ClearOptions();
        filled->AddOptions(quality->names());
    }
    const int level = QualityBootstrap::SavedLevel();
    // Without quality settings the dropdown keeps its own options and value, though it stays
    // subscribed.
    if (level < 0)
        return;
    // Raising the event here would save the clamped level over the stored one: with four levels, a
    // stored 9 shows as 3 but stays 9.
    if (filled)
        filled->SetValueWithoutNotify(level);
    ApplyQuality(level);
}

void QualityDropdown::OnDestroy() {
    // Awake subscribes to one dropdown only, but both references may be set, so the removal is
    // tried on each.
    if (textDropdown)
        textDropdown->onValueChanged.RemoveListener(this, &QualityDropdown::OnDropdownChangedText);
    if (basicDropdown)
        basicDropdown->onValueChanged.RemoveListener(this,
                                                     &QualityDropdown::OnDropdownChangedBasic);
}

void QualityDropdown::RefreshFromCurrent() {
    QualitySettings* quality = QualitySettings::Current();
    if (!quality)
        return;
    if (textDropdown)
        textDropdown->SetValueWithoutNotify(quality->current());
    if (basicDropdown)
        basicDropdown->SetValueWithoutNotify(quality->current());
}

// The index is passed on unclamped; Awake hands in one that SavedLevel has already clamped.
void QualityDropdown::ApplyQuality(int index) {
    if (QualitySettings* quality = QualitySettings::Current())
        quality->SetLevel(index, true);
}

void QualityDropdown::OnDropdownChangedText(int index) {
    ApplyAndSave(index);
}

void QualityDropdown::OnDropdownChangedBasic(int index) {
    ApplyAndSave(index);
}

void QualityDropdown::ApplyAndSave(int index) {
    ApplyQuality(index);
    // QualityBootstrap reads the same key, so the next start applies this level before its first
    // scene.
    engine::Prefs::SetInt(PREF_KEY, index);
    engine::Prefs::Save();
}

}  // namespace game

#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Object;

// Shared between an object and every Ref to it; outlives the object so a Ref can tell it is gone.
struct LifeBlock {
    Object* target = nullptr;
    bool alive = true;
};

// Base of everything a Ref can point at: game objects, components, assets.
class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    uint64_t InstanceId() const { return instance_id_; }
    bool alive() const { return life_->alive; }
    const std::shared_ptr<LifeBlock>& life() const { return life_; }

    // Class name without namespaces, for logs.
    virtual std::string TypeName() const;

  protected:
    // Marks the object as gone for every Ref at once; memory is freed by its owner.
    void MarkDestroyed() { life_->alive = false; }

  private:
    std::shared_ptr<LifeBlock> life_;
    std::string name_;
    uint64_t instance_id_;
};

}  // namespace engine

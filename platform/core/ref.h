#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/core/object.h"
#include "platform/core/prefetch.h"

namespace engine {

// Thrown when code reaches through a Ref whose target is gone; caught at the engine boundary.
class MissingReferenceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A weak handle to an engine object. It reads as none once its target is destroyed, in every
// presence and equality test, wherever the Ref is kept (static fields included).
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target)
            life_ = static_cast<const Object*>(target)->life();
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : life_(other.life_), ptr_(other.ptr_) {}

    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const {
        T* p = get();
        if (!p)
            throw MissingReferenceError("reference to a destroyed or missing object");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }

    // A Ref that was never set and one whose target died are both none and so compare equal.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(other.get());
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* other) const { return get() == other; }

    // The live target as U, or none when it is gone or of another type.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    // Starts loading the target's first lines (a component's header and object) and its life
    // record into the cache; reads nothing, so it is safe whether or not the target lives.
    void Prefetch() const {
        __builtin_prefetch(life_.get());
        PrefetchBytes<128>(ptr_);
    }

    void Reset() {
        life_.reset();
        ptr_ = nullptr;
    }

  private:
    template <class U>
    friend class Ref;
    std::shared_ptr<LifeBlock> life_;
    T* ptr_ = nullptr;
};

template <class T>
Ref(T*) -> Ref<T>;

}  // namespace engine

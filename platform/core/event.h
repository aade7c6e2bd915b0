#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/ref.h"

namespace engine {

using ListenerId = uint64_t;

namespace event_detail {
// Identity of a listener added as (owner, member function), so it can be removed the same way.
struct MethodKey {
    const void* owner = nullptr;
    std::type_index type = typeid(void);
    std::array<unsigned char, 2 * sizeof(void*)> bytes{};
    bool set = false;

    template <class T, class M>
    static MethodKey Of(const T* owner, M method) {
        static_assert(sizeof(M) <= sizeof(bytes));
        MethodKey key;
        key.owner = owner;
        key.type = typeid(M);
        std::memcpy(key.bytes.data(), &method, sizeof(M));
        key.set = true;
        return key;
    }
    bool operator==(const MethodKey& o) const {
        return set && o.set && owner == o.owner && type == o.type && bytes == o.bytes;
    }
};

void ReportListenerError(const char* what);
ListenerId NextListenerId();
}  // namespace event_detail

// Multicast, synchronous event. Listeners from scene data run first, then code listeners in the
// order added, over a snapshot taken when raised. A listener whose owner is destroyed is skipped;
// an exception in one listener is logged and the next one runs.
template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    ListenerId AddListener(Handler handler, const Object* owner = nullptr) {
        return Add(code_, std::move(handler), owner).id;
    }

    template <class T>
    ListenerId AddListener(T* owner, void (T::*method)(Args...)) {
        ListenerId id =
            AddListener([owner, method](Args... args) { (owner->*method)(args...); }, owner);
        code_.back()->key = event_detail::MethodKey::Of(owner, method);
        return id;
    }

    void RemoveListener(ListenerId id) {
        std::erase_if(code_, [id](const auto& l) { return l->id == id; });
    }

    // Removes the first code listener added as this owner and method.
    template <class T>
    void RemoveListener(T* owner, void (T::*method)(Args...)) {
        auto key = event_detail::MethodKey::Of(owner, method);
        for (auto it = code_.begin(); it != code_.end(); ++it) {
            if ((*it)->key == key) {
                code_.erase(it);
                return;
            }
        }
    }

    // Removes the listeners code added; those from scene data stay.
    void RemoveAllListeners() { code_.clear(); }

    // A listener set in scene data; owner is the component the call reaches.
    void AddPersistentListener(Handler handler, const Object* owner) {
        Add(persistent_, std::move(handler), owner);
    }

    size_t CodeListenerCount() const { return code_.size(); }
    size_t PersistentListenerCount() const { return persistent_.size(); }

    void Invoke(Args... args) const {
        std::vector<std::shared_ptr<Listener>> snapshot;
        snapshot.reserve(persistent_.size() + code_.size());
        snapshot.insert(snapshot.end(), persistent_.begin(), persistent_.end());
        snapshot.insert(snapshot.end(), code_.begin(), code_.end());
        for (const auto& l : snapshot) {
            if (Gone(*l))
                continue;
            try {
                l->handler(args...);
            } catch (const std::exception& e) {
                event_detail::ReportListenerError(e.what());
            } catch (...) {
                event_detail::ReportListenerError("unknown exception");
            }
        }
    }

  private:
    // Listeners whose owner is gone are never called again: adding drops them, so an event that
    // outlives scenes does not fill up with them.
    void PurgeDeadListeners() {
        auto dead = [](const auto& l) { return Gone(*l); };
        std::erase_if(persistent_, dead);
        std::erase_if(code_, dead);
    }

    struct Listener {
        ListenerId id = 0;
        Handler handler;
        std::shared_ptr<LifeBlock> owner;
        bool has_owner = false;
        event_detail::MethodKey key;
    };

    // Whether the listener's owner is destroyed.
    static bool Gone(const Listener& l) { return l.has_owner && !(l.owner && l.owner->alive); }

    // A new listener at the end of `list`, once the dead ones are dropped.
    Listener& Add(std::vector<std::shared_ptr<Listener>>& list, Handler handler,
                  const Object* owner) {
        PurgeDeadListeners();
        auto l = std::make_shared<Listener>();
        l->id = event_detail::NextListenerId();
        l->handler = std::move(handler);
        if (owner) {
            l->owner = owner->life();
            l->has_owner = true;
        }
        list.push_back(std::move(l));
        return *list.back();
    }

    std::vector<std::shared_ptr<Listener>> persistent_;
    std::vector<std::shared_ptr<Listener>> code_;
};

}  // namespace engine

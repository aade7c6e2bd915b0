/*
 * Keeps one map from type and property names to getters and uses it to reach objects by name.
 * Control goes from Call to FindInstance, which asks StaticProperty first and falls back to
 * searching the current world's components. The getter runs again at each lookup, so no object is
 * cached here.
 */
#include "platform/data/named_lookup.h"

#include <map>
#include <utility>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/scene/world.h"

namespace engine {

namespace {
using Key = std::pair<std::string, std::string>;

// A function-local static is built on first use, so registrars run by static initializers
// elsewhere can add to it whatever the order of initialization.
std::map<Key, NamedLookup::Getter, std::less<>>& Properties() {
    static std::map<Key, NamedLookup::Getter, std::less<>> properties;
    return properties;
}
}  // namespace

bool NamedLookup::AddStaticProperty(std::string type, std::string property, Getter getter) {
    Key key{std::move(type), std::move(property)};
    if (!getter || Properties().count(key)) {
        Log::Error("Static property " + key.first + "." + key.second +
                   (getter ? " is registered twice" : " has no getter"));
        return false;
    }
    Properties().emplace(std::move(key), std::move(getter));
    return true;
}

Object* NamedLookup::StaticProperty(std::string_view type, std::string_view property) {
    auto it = Properties().find(Key{std::string(type), std::string(property)});
    if (it == Properties().end())
        return nullptr;
    Object* value = it->second();
    // A destroyed object still held by the getter counts as none, which lets FindInstance go on to
    // search the world.
    return value && value->alive() ? value : nullptr;
}

Object* NamedLookup::FindInstance(std::string_view type, std::string_view property) {
    if (Object* value = StaticProperty(type, property))
        return value;
    const TypeInfo* info = TypeRegistry::Find(type);
    World* world = World::Current();
    if (!info || info->kind != TypeKind::Component || !world)
        return nullptr;
    for (Component* c : world->FindAll<Component>(false))
        if (info->instance_of(c))
            return c;
    return nullptr;
}

bool NamedLookup::Call(std::string_view type, std::string_view property, std::string_view method) {
    const TypeInfo* info = TypeRegistry::Find(type);
    if (!info)
        return false;
    Object* target = FindInstance(type, property);
    if (!target)
        return false;
    // Overloads that take an argument are passed over; the first without one is run with an empty
    // Value.
    for (const MethodInfo* m : info->table->FindMethods(method))
        if (m->arg == ArgKind::None) {
            m->invoke(target, Value{});
            return true;
        }
    return false;
}

}  // namespace engine

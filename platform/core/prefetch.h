#pragma once

#include <cstddef>

namespace engine {

// Starts loading the first kBytes of an object into the cache without waiting for them. For
// walks over objects that lie scattered in memory: asked for some places ahead, they are in by
// the time the walk reaches them. Reads nothing, so any address is safe.
template <size_t kBytes>
inline void PrefetchBytes(const void* object) {
    const char* bytes = static_cast<const char*>(object);
    for (size_t offset = 0; offset < kBytes; offset += 64)
        __builtin_prefetch(bytes + offset);
}

}  // namespace engine

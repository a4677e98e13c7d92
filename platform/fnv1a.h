// FNV-1a, 64 bits: quick to compute and spreads short names well; for maps
// and change checks, not against anyone choosing collisions.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// FNV-1a of `data`, each byte passed through `map` first (to fold case, say).
template <typename Map>
constexpr std::uint64_t Fnv1a(std::string_view data, Map map) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : data) {
    hash ^= static_cast<unsigned char>(map(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

constexpr std::uint64_t Fnv1a(std::string_view data) {
  return Fnv1a(data, [](char c) { return c; });
}

}  // namespace platform

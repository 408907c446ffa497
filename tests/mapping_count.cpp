// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/mapping_count.h"

namespace {

// Counts successful mappings only and never goes down.
int made = 0;

// Built on the first call, so it is ready even for a mapping made during static initialisation.
std::map<void*, std::size_t>& held() {
  static std::map<void*, std::size_t> mappings;
  return mappings;
}

}  // namespace

// The linker wraps symbols by name: console_map(std::size_t) and
// console_unmap(void*, std::size_t) as the Itanium C++ ABI spells them.
#if __SIZEOF_SIZE_T__ == __SIZEOF_LONG__
#define QUOX2_SIZE "m"
#else
#define QUOX2_SIZE "j"
#endif
// With --wrap, calls to _Z11console_mapm land in __wrap__Z11console_mapm, and the __real_ name
// reaches the original; the asm labels replace the mangled names with these exact symbols.
void* real_console_map(std::size_t bytes) __asm__("__real__Z11console_map" QUOX2_SIZE);
void real_console_unmap(void* memory,
                        std::size_t bytes) __asm__("__real__Z13console_unmapPv" QUOX2_SIZE);
void* wrap_console_map(std::size_t bytes) __asm__("__wrap__Z11console_map" QUOX2_SIZE);
void wrap_console_unmap(void* memory,
                        std::size_t bytes) __asm__("__wrap__Z13console_unmapPv" QUOX2_SIZE);

void* wrap_console_map(std::size_t bytes) {
  void* memory = real_console_map(bytes);
  if (memory != nullptr) {
    made++;
    // A later mapping at the same address replaces the size recorded before.
    held()[memory] = bytes;
  }
  return memory;
}

void wrap_console_unmap(void* memory, std::size_t bytes) {
  auto it = held().find(memory);
  if (it != held().end() && it->second == bytes) held().erase(it);
  real_console_unmap(memory, bytes);
}

int mappings_made() {
  return made;
}

const std::map<void*, std::size_t>& mappings_held() {
  return held();
}

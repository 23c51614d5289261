/*
 * Defines two out-of-line helpers: a pointer's low 32 bits as hex text, and the write key.
 */
#include <cstdint>
#include <cstdio>
#include <string>

#include "db/vtab_engine.hpp"

std::string vtab_dword_hex(const void* p) {
  char buf[9];
  // Masking to 32 bits caps the output at eight digits, which with the NUL fill buf exactly.
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFFFFFu));
  return buf;
}

// Declared a friend of vtab_write_key, so it alone here may use its private constructor.
vtab_write_key vtab_writer() { return {}; }

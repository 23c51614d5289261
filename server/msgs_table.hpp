// The per-language tables behind kal::msg(): every language lists each
// message once as (id, text).
#pragma once

#include <array>
#include <cstddef>

#include "server/id_table.hpp"
#include "server/msgs.hpp"

namespace kal {

struct MsgEntry {
  m::id id;
  const char* text;
};

using MsgTable = std::array<const char*, m::count_>;

// Builds a table indexed by id at compile time; an id listed twice, or one
// the language has no text for, stops the build.
template <std::size_t N>
consteval MsgTable make_msg_table(const MsgEntry (&entries)[N]) {
  return make_id_table<m::count_>(entries, true);
}

extern const MsgTable msgs_pl;  // Windows-1250
extern const MsgTable msgs_en;  // ASCII
extern const MsgTable msgs_de;  // bytes common to Windows-1250 and ISO-8859-1
extern const MsgTable msgs_cs;  // Windows-1250
extern const MsgTable msgs_fr;  // bytes common to Windows-1250 and ISO-8859-1
extern const MsgTable msgs_it;  // ASCII
extern const MsgTable msgs_es;  // ISO-8859-1
extern const MsgTable msgs_ru;  // UTF-8

}  // namespace kal

// Tables of texts indexed by id, built at compile time from (id, text) lists:
// the numbered texts (texts_table.hpp) and the program's messages
// (msgs_table.hpp) of each language.
#pragma once

#include <array>
#include <cstddef>

namespace kal {

// The table of Count ids from the entries ({id, text}); an id out of range or
// listed twice, or an entry without a text, stops the build, and so does an
// id without an entry when every_id.
template <std::size_t Count, class Entry, std::size_t N>
consteval std::array<const char*, Count> make_id_table(const Entry (&entries)[N], bool every_id) {
  std::array<const char*, Count> t{};
  for (const Entry& e : entries) {
    if (e.id < 0 || static_cast<std::size_t>(e.id) >= Count) throw "id out of range";
    if (t[e.id] != nullptr) throw "id listed twice";
    if (e.text == nullptr) throw "text missing";
    t[e.id] = e.text;
  }
  if (every_id)
    for (const char* text : t)
      if (text == nullptr) throw "an id has no text in this language";
  return t;
}

}  // namespace kal

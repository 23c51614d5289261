// Random requests for tests of hostile clients: a small deterministic
// generator (a failing case can be run again from its seed) and a mangler
// that cuts, splices and sprays a request with the bytes parsers trip on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace kal::test {

struct Rng {
  std::uint64_t s;
  explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t next() {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    return s;
  }
  std::size_t below(std::size_t n) { return n ? static_cast<std::size_t>(next() % n) : 0; }
  char byte() { return static_cast<char>(1 + below(255)); }  // never NUL: requests are C strings here
};

// The text with one to eight random edits: a spray of escapes, separators
// and line ends inserted, a byte changed, a run cut out, a piece of the text
// repeated elsewhere, or a long run of one byte.
inline std::string mangled(std::string text, Rng& rng, std::size_t longest_run = 5000) {
  static const char* const sprays[] = {"%", "%C5", "%0D%0A", "&", "=", "\r\n", "\r\n\r\n", "?", ":", " ",
                                       "\xC5", "\xF0\x9F", "&#232;", "+", "Content-Length: 99999\r\n"};
  for (std::size_t edits = 1 + rng.below(8); edits > 0; --edits) {
    const std::size_t at = rng.below(text.size() + 1);
    switch (rng.below(5)) {
      case 0:
        text.insert(at, sprays[rng.below(std::size(sprays))]);
        break;
      case 1:
        if (at < text.size()) text[at] = rng.byte();
        break;
      case 2:
        text.erase(at, rng.below(20));
        break;
      case 3:
        text.insert(at, text.substr(rng.below(text.size() + 1), rng.below(200)));
        break;
      default:
        text.insert(at, std::string(rng.below(longest_run), rng.byte()));
        break;
    }
  }
  return text;
}

}  // namespace kal::test

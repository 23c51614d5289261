/*
 * Masks password values in text for the console: password_masked finds each "?"-started query, up
 * to a blank, splits it at "&", decodes each name with name_read and, when password_field lists
 * it, writes "***" in place of a non-empty value.
 */
#include "server/password_fields.hpp"

#include <algorithm>

namespace kal {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query's name as it reads: percent escapes decoded, line ends (which the
// request's parser skips) left out.
std::string name_read(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r' || c == '\n') continue;
    // A "%" needs two hex digits after it, so "%zz" or a "%4" at the end stays literal.
    if (c == '%' && i + 2 < raw.size() && hex_value(raw[i + 1]) >= 0 && hex_value(raw[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(raw[i + 1]) * 16 + hex_value(raw[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string password_masked(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t q = text.find('?', i);
    if (q == std::string_view::npos) break;
    out.append(text, i, q + 1 - i);
    // The query: up to a blank or the end, in pairs separated by "&".
    std::size_t end = text.find(' ', q + 1);
    if (end == std::string_view::npos) end = text.size();
    // "<=" lets the last pair, with no "&" after it, be handled; an empty pair adds nothing.
    for (std::size_t at = q + 1; at <= end;) {
      std::size_t amp = text.find('&', at);
      if (amp == std::string_view::npos || amp > end) amp = end;
      const std::string_view pair = text.substr(at, amp - at);
      const std::size_t eq = pair.find('=');
      // An empty value ("user_pass=") is kept as it is.
      if (eq != std::string_view::npos && eq + 1 < pair.size() && password_field(name_read(pair.substr(0, eq)))) {
        out.append(pair.substr(0, eq + 1));
        out += "***";
      } else {
        out.append(pair);
      }
      if (amp < end) out += '&';
      at = amp + 1;
    }
    i = end;
  }
  // The text after the last query; min covers i equal to the size.
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

}  // namespace kal

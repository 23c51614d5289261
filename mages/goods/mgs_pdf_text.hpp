// Small text helpers of the fixed-pitch printouts: printf into a text,
// blanks, cutting and alignment, counted in characters.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "lib/codepage.hpp"
#include "pdf/appendf.hpp"

namespace kal::pdftext {

// printf into a new text; the format is always a literal of the program.
inline std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string fmt(const char* format, ...) {
  std::string out;
  va_list ap;
  va_start(ap, format);
  kal::vappendf(out, format, ap);
  va_end(ap);
  return out;
}

// A text cut to at most n characters (a letter kept as its character
// reference is one character and is never split).
inline std::string cut(std::string s, std::size_t n) {
  s.resize(win_text_prefix(s, n));
  return s;
}

inline std::string blanks(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }

// Right-aligned in width characters (never cut).
inline std::string right(const std::string& s, int width) {
  const int chars = static_cast<int>(win_text_chars(s));
  return chars >= width ? s : blanks(width - chars) + s;
}

// Left-aligned in a column of exactly width characters: cut, or filled
// with blanks.
inline std::string column(const std::string& s, int width) {
  std::string t = cut(s, static_cast<std::size_t>(width > 0 ? width : 0));
  return t + blanks(width - static_cast<int>(win_text_chars(t)));
}

}  // namespace kal::pdftext

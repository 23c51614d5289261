// Small text helpers of the fixed-pitch printouts: printf into a text,
// blanks, cutting, alignment and word wrap, counted in characters.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// The text broken into lines of at most width characters at its blanks
// (the blanks where a line ends, and at the text's end, are left out); only
// a word longer than a line is cut, where the line ends.  One empty line
// for an empty text.
inline std::vector<std::string> lines_of(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  if (width == 0) width = 1;
  const std::size_t last = text.find_last_not_of(' ');
  text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
  for (;;) {
    if (win_text_chars(text) <= width) {
      lines.emplace_back(text);
      return lines;
    }
    const std::size_t fit = win_text_prefix(text, width);
    // The line ends at the last blank that follows a word and leaves room;
    // without one the word is cut.
    std::size_t end = fit, next = fit;
    const std::size_t blank = text[fit] == ' ' ? fit : text.substr(0, fit).find_last_of(' ');
    if (blank != std::string_view::npos) {
      const std::size_t word_end = text.substr(0, blank).find_last_not_of(' ');
      if (word_end != std::string_view::npos) {
        end = word_end + 1;
        next = blank;
      }
    }
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(next);
    const std::size_t word = text.find_first_not_of(' ');
    if (word == std::string_view::npos) return lines;
    text.remove_prefix(word);
  }
}

}  // namespace kal::pdftext

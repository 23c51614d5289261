/*
 * Small text and date helpers for printouts and pages. The two word wraps share one in-place
 * routine that turns chosen break bytes into LFs. The rest stand alone: line counts, an in-place
 * replace, emptiness tests, a ring of returned strings, the first of January in local time, and a
 * file's modification time.
 */
#include "lib/txt_utils.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "server/texts.hpp"

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Shared body of the two wraps.  `is_break` says which bytes may become line
// ends; with keep_lf the text's own LFs end lines, otherwise CR and LF turn
// into blanks as they are reached.
template <typename BreakTest>
int wrap(char* text, int first_width, int next_width, bool keep_lf, BreakTest is_break) {
  if (!text || first_width < 1 || next_width < 1) return -1;
  std::size_t start = 0;    // index of the current line's first byte
  long width = first_width;
  long last_break = -1;     // position in the line of the last break byte seen
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    if (keep_lf) {
      if (text[i] == '\n') {
        start = i + 1;
        width = next_width;
        last_break = -1;
        continue;
      }
    } else if (text[i] == '\r' || text[i] == '\n') {
      text[i] = ' ';
    }
    const long pos = static_cast<long>(i - start);
    if (is_break(static_cast<unsigned char>(text[i]))) last_break = pos;
    // A break byte seen after a line's first byte becomes LF once the line reaches a multiple of
    // its width; a line with no break by then is checked again at the next multiple. With width 4,
    // "ab cd ef" becomes "ab\ncd\nef".
    if (pos % width == 0 && last_break > 0) {
      text[start + last_break] = '\n';
      start += last_break + 1;
      width = next_width;
      last_break = -1;
    }
  }
  return 0;
}

}  // namespace

int str_divide(char* text, int first_width, int next_width) {
  // Every control byte and the blank may break, and the text's own CR and LF count as blanks, so
  // the whole text is rewrapped.
  return wrap(text, first_width, next_width, false, [](unsigned char c) { return c >= 1 && c <= 32; });
}

int str_divide0(char* text, int first_width, int next_width) {
  // Only blanks and tabs break, and existing LFs start fresh lines of next_width.
  return wrap(text, first_width, next_width, true, [](unsigned char c) { return c == ' ' || c == '\t'; });
}

int txt_utils_lines_nr(const char* text) {
  if (!text) return 0;
  // An empty string counts as one line and NULL as none.
  int n = 1;
  for (const char* p = text; *p; ++p)
    if (*p == '\n') ++n;
  return n;
}

int str_replace(char* text, const char* what, const char* with) {
  if (!text || !what || !with) return -1;
  const std::size_t n = std::strlen(what);
  if (std::strlen(with) < n) return -1;
  if (n == 0) return 0;
  char* at = std::strstr(text, what);
  // Only the first occurrence is changed, overwritten in place with the first strlen(what) bytes
  // of with, so the text keeps its length.
  if (at) std::memcpy(at, with, n);
  return 0;
}

char white2sp(char c) { return is_white(c) ? ' ' : c; }

int is_empty(const char* text) {
  if (!text || text[0] == '\0') return 1;
  if (!is_white(text[0])) return 0;
  if (text[1] == '\0') return 1;
  // Empty means NULL, "" or one or two white bytes; three blanks count as not empty.
  return (is_white(text[1]) && text[2] == '\0') ? 1 : 0;
}

int not_empty(const char* text) { return is_empty(text) ? 0 : 1; }

const char* append_asterix(const char* text) {
  // Ten rotating results let up to ten returned pointers be used together; the eleventh call
  // reuses the first.
  static std::array<std::string, 10> ring;
  static std::size_t next = 0;
  std::string& out = ring[next];
  next = (next + 1) % ring.size();
  out.assign(text ? text : "");
  if (out.empty() || out.back() != '*') out.push_back('*');
  return out.c_str();
}

namespace {

time_t first_of_january(int years_ahead) {
  const time_t now = std::time(nullptr);
  struct tm tm {};
  if (now == static_cast<time_t>(-1) || !localtime_r(&now, &tm)) return 0;
  tm.tm_year += years_ahead;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // A value of -1 lets mktime decide whether daylight saving applies on that date; 0 is returned
  // when the clock or the conversion fails.
  tm.tm_isdst = -1;
  const time_t t = std::mktime(&tm);
  return t == static_cast<time_t>(-1) ? 0 : t;
}

}  // namespace

time_t txtutils_begin_year() { return first_of_january(0); }
time_t txtutils_next_year() { return first_of_january(1); }

const char* txtutils_nbsp(const char* text) { return (text && text[0]) ? text : "&nbsp;"; }

// Months 0 to 11 map to text ids 190 to 201.
const char* txtutils_month2str(int month) { return (month >= 0 && month <= 11) ? tr(190 + month) : ""; }

int backhref_id(const char* text) {
  if (!text || std::strlen(text) < 3) return 0;
  // The first two bytes are skipped, and the parsed long is clamped to int where long is wider.
  const long v = std::strtol(text + 2, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int txtutils_trim_right_sp(std::string& dst, const char* src) {
  if (!src) return 0;
  std::size_t n = std::strlen(src);
  while (n > 0 && is_white(src[n - 1])) --n;
  dst.assign(src, n);
  return 0;
}

int actions_init(const char* (&actions)[7]) {
  for (const char*& a : actions) a = "";
  return 0;
}

int actions_set(const char* (&actions)[7], int slot, const char* caption) {
  // Slots outside 0 to 6 are ignored, and a null caption is stored as "".
  if (slot >= 0 && slot < 7) actions[slot] = caption ? caption : "";
  return 0;
}

int filedate_filetime(time_t* time, const char* path) {
  if (!path) return -2;
  // Non-blocking: a pipe in the file's place holds nobody up (it is no
  // regular file and is refused below).
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -2;
  struct stat st {};
  const int rc = ::fstat(fd, &st);
  ::close(fd);
  // Returns -1 for a failed fstat or a null time, and -2 for a path that cannot be opened or is
  // not a regular file.
  if (rc != 0) return -1;
  if (!S_ISREG(st.st_mode)) return -2;
  if (!time) return -1;
  *time = st.st_mtime;
  return 0;
}

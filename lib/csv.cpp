/*
 * Reads semicolon-separated cells from a file, or from bytes read inside a directory, and hands
 * each cell to a callback. It also writes cells, with quoting and a guard against spreadsheet
 * formulas. Reading runs csv_fileline for each line, csv_parse on each non-empty line and csv_cell
 * for each cell. csv_lines numbers the lines.
 */
#include "lib/csv.hpp"

#include <cstdio>
#include <cstring>

namespace {

int csv_lines(kal::TextIn& file, const csv_callback& callback) {
  std::string line;
  uint32_t line_no = 0;
  int eof = 0;
  while (!eof) {
    // An empty line is skipped and takes no line number. A last line with no line end is still
    // parsed, because eof is tested only after that line.
    if (csv_fileline(file, line, &eof) == 0) continue;
    csv_parse(line_no++, line, callback);
  }
  return 0;
}

}  // namespace

int csv_load(const char* path, const csv_callback& callback) {
  kal::TextIn file;
  if (!path || file.open(path) != 0) {
    std::printf("csv_load(): Can't open file '%s' to read !\n", path ? path : "");
    return -1;
  }
  return csv_lines(file, callback);
}

int csv_load_within(const char* dir, const char* relative, const csv_callback& callback) {
  std::string bytes;
  if (!dir || !relative || kal::read_file_within(dir, relative, bytes) != 0) {
    std::printf("csv_load(): Can't open file '%s' to read !\n", relative ? relative : "");
    return -1;
  }
  kal::TextIn file(kal::text_from_disk(bytes));
  return csv_lines(file, callback);
}

int csv_parse(uint32_t line_no, std::string_view line, const csv_callback& callback) {
  std::string cell;
  uint32_t column = 0;
  int last = 0;
  while (!last) {
    // Each cell's bytes, its separator included, leave the view: "a;b" gives two cells, "a;" gives
    // one, and "" gives one empty cell.
    line.remove_prefix(csv_cell(cell, line, &last));
    if (callback) callback(line_no, column, cell.c_str());
    ++column;
  }
  return 0;
}

std::size_t csv_cell(std::string& cell, std::string_view rest, int* last) {
  cell.clear();
  bool quoted = false;
  // prev starts as ';' so that a quote opening the cell is not taken for the second of a doubled
  // pair. Trace of "a""b": open, a, close, then a quote after a quote adds one quote and reopens,
  // b, close, giving a"b.
  char prev = ';';
  std::size_t i = 0;
  while (i < rest.size()) {
    char c = rest[i++];
    if (c == ';' && !quoted) break;  // consumed with the cell
    if (c != '"') {
      cell.push_back(c);
    } else if (quoted) {
      quoted = false;  // the closing quote, or the first of a doubled pair
    } else {
      if (prev == '"') cell.push_back('"');  // the second of a doubled pair
      quoted = true;
    }
    prev = c;
  }
  if (last) *last = i >= rest.size() ? 1 : 0;
  return i;
}

std::size_t csv_fileline(kal::TextIn& file, std::string& line, int* eof) {
  line.clear();
  int at_end = 0;
  for (;;) {
    int c = file.getc();
    if (c == EOF) {
      at_end = 1;
      break;
    }
    if (c == '\r' || c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (eof) *eof = at_end;
  return line.size();
}

int csv_app_col(strbuf* buf, const char* text) {
  if (!buf || !text) return -1;
  std::string_view in(text);
  if (in.empty()) return 0;
  bool quote = in.find_first_of(";,\"") != std::string_view::npos;
  std::string out;
  out.reserve(in.size() + 2);
  if (quote) out.push_back('"');
  for (char c : in) {
    if (c == '"') {
      out += "\"\"";
    } else if (c == '\n' || c == '\r') {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  if (quote) out.push_back('"');
  return strbuf_append_size(buf, out.data(), out.size()) == 0 ? 0 : -1;
}

namespace {

// Whether a spreadsheet would take the text for a formula, or it is a "'"
// before such a text.
bool needs_guard(std::string_view text) {
  // Leading apostrophes are skipped, so "'=x" needs a guard just as "=x" does. An empty text, or
  // one made only of apostrophes, does not.
  std::size_t i = 0;
  while (i < text.size() && text[i] == '\'') ++i;
  if (i == text.size()) return false;
  switch (text[i]) {
    case '=': case '+': case '-': case '@': case '\t': case '\r':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string csv_guarded(std::string_view text) {
  std::string out;
  if (needs_guard(text)) out += '\'';
  out += text;
  return out;
}

std::string csv_text_of(std::string_view cell) {
  // One apostrophe is removed only when the rest needs a guard: "''=x" gives "'=x". "'abc", which
  // csv_guarded left alone, stays as it is.
  if (!cell.empty() && cell[0] == '\'' && needs_guard(cell.substr(1))) cell.remove_prefix(1);
  return std::string(cell);
}

int csv_app_text(strbuf* buf, const char* text, char separator) {
  if (!buf || !text) return -1;
  return csv_app_cell(buf, csv_guarded(text).c_str(), separator);
}

int csv_app_cell(strbuf* buf, const char* text, char separator) {
  if (!buf || !text) return -1;
  const std::string_view cell(text);
  // csv_app_col already quotes any text that holds these separators. A tab separator with
  // "a<TAB>b" goes on below and comes out in quotes.
  if (separator == ';' || separator == ',' || separator == '"' || cell.find(separator) == std::string_view::npos)
    return csv_app_col(buf, text);
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += "\"\"";
    else if (c == '\n' || c == '\r') quoted += ' ';
    else quoted += c;
  }
  quoted += '"';
  return strbuf_append_size(buf, quoted.data(), quoted.size()) == 0 ? 0 : -1;
}

#include "pdf/pdfpage.hpp"

#include <spawn.h>
#include <sys/types.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "lib/codepage.hpp"
#include "pdf/appendf.hpp"
#include "pdf/pdf_fonts.hpp"
#include "pdf/pdf_reply.hpp"
#include "server/serv.hpp"
#include "pdf/topdf.hpp"
#include "pdf/unicode_font.hpp"
#include "platform/textfile.hpp"
#include "server/oo_texts.hpp"

extern char** environ;

std::string actPdfContents;

namespace {

constexpr std::size_t kContentsSize = 1000000;
constexpr char kPdfFileName[] = "wydruk.pdf";
constexpr char kCyrylica[] = "Cyrylica";
constexpr int kRussian = 7;

int page_width() { return mediaBox[2]; }
int page_height() { return mediaBox[3]; }

using kal::appendf;

// "%f" of the C locale, whatever locale the process runs in.
std::string fixed6(double v) {
  char s[64];
  auto r = std::to_chars(s, s + sizeof s, v, std::chars_format::fixed, 6);
  return std::string(s, r.ptr);
}

// The font a character is drawn in.
enum class Face { given, western, cyrylica, unicode_sans, unicode_mono };

// The Cyrylica code of a character; 0 for one the font does not hold.
int cyrylica_code(unsigned code) {
  char bytes[4];
  if (utf8_encode(code, bytes) != 2) return 0;
  return utf8_to_cyrylica(static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]));
}

// One text block: leading, start position, then the text line by line as
// strings shown with Tj.  In the Russian UI the font switches between the
// given one and Cyrylica wherever the kind of letter changes.  Every other
// letter is written in the code page of the given font; a standard text font
// hands the Western European letters Windows-1250 lacks to its companion
// (pdf_western_font), and a letter that neither holds is drawn by its glyph
// in the Unicode font beside the given one (pdf/unicode_font.hpp), or in the
// other Unicode font where that one lacks it.  Only a character no font has a
// glyph for is drawn as a look-alike.
void text_block(std::string& buf, const char* text, int leading, int tx, int ty,
                const char* font, int size) {
  if (text == nullptr) text = "";
  if (font == nullptr) font = "";
  const PdfFontCodes codes = pdf_font_codes(font);
  const std::string western = pdf_western_font(font);
  PdfUnicodeFace unicode = PdfUnicodeFace::sans;
  const bool has_unicode = pdf_unicode_face_of(font, &unicode);
  const bool russian = oo_texts_get_lang() == kRussian;
  const char* const end = text + std::strlen(text);

  // What the character at p is drawn as, in which font, and its bytes.
  struct Glyph {
    Face face = Face::given;
    std::string codes;
    std::size_t length = 1;
  };
  auto glyph_at = [&](const char* p) {
    Glyph g;
    if (const int c = russian ? is_cyrylica(p) : 0; c != 0) {
      g.face = Face::cyrylica;
      g.codes.assign(1, static_cast<char>(c));
      g.length = 2;
      return g;
    }
    int ref_len = 0;
    if (const char ref = is_html_char(p, &ref_len); ref != 0) {
      g.codes.assign(1, ref);
      g.length = static_cast<std::size_t>(ref_len);
      return g;
    }
    const unsigned code = win_char(p, static_cast<std::size_t>(end - p), &g.length);
    if (g.length == 0) g.length = 1;
    if (russian) {
      if (const int c = cyrylica_code(code); c != 0) {
        g.face = Face::cyrylica;
        g.codes.assign(1, static_cast<char>(c));
        return g;
      }
    }
    if (pdf_font_holds(code, codes)) {
      g.codes = pdf_font_glyph(code, codes);
      return g;
    }
    if (!western.empty()) {
      if (const int w = unicode_to_win1252(code); w >= 0) {
        g.face = Face::western;
        g.codes.assign(1, static_cast<char>(w));
        return g;
      }
    }
    const PdfUnicodeFace other = unicode == PdfUnicodeFace::mono ? PdfUnicodeFace::sans : PdfUnicodeFace::mono;
    for (const PdfUnicodeFace u : {unicode, other}) {
      const int glyph = has_unicode ? pdf_unicode_glyph(u, code) : 0;
      if (glyph == 0) continue;
      pdf_unicode_use(u, glyph, code);
      g.face = u == PdfUnicodeFace::mono ? Face::unicode_mono : Face::unicode_sans;
      g.codes.assign(1, static_cast<char>(glyph >> 8));
      g.codes += static_cast<char>(glyph & 0xFF);
      return g;
    }
    g.codes = pdf_font_glyph(code, codes);
    return g;
  };
  auto face_name = [&](Face f) -> const char* {
    switch (f) {
      case Face::cyrylica: return kCyrylica;
      case Face::western: return western.c_str();
      case Face::unicode_sans: return pdf_unicode_resource(PdfUnicodeFace::sans);
      case Face::unicode_mono: return pdf_unicode_resource(PdfUnicodeFace::mono);
      default: return font;
    }
  };

  Face face = *text != '\0' && *text != '\n' ? glyph_at(text).face : Face::given;
  buf += "BT\r";
  appendf(buf, "%i TL\r", leading);
  appendf(buf, "%i %i Td\r", tx, ty);
  appendf(buf, " /%s %i Tf\r", face_name(face), size);
  buf += "T* (";
  const char* p = text;
  while (*p != '\0') {
    if (*p == '\n') {
      buf += ") Tj\rT* (";
      ++p;
      continue;
    }
    const Glyph g = glyph_at(p);
    if (g.face != face) {
      face = g.face;
      buf += ") Tj\r";
      appendf(buf, " /%s %i Tf\r", face_name(face), size);
      buf += " (";
    }
    for (const char c : g.codes) {
      if (c == '\\' || c == '(' || c == ')') buf += '\\';
      // Glyph Ids are bytes of any value: a line end inside a string would
      // be read as LF.
      const bool by_glyph = g.face == Face::unicode_sans || g.face == Face::unicode_mono;
      if (by_glyph && (c == '\r' || c == '\n')) {
        buf += c == '\r' ? "\\r" : "\\n";
        continue;
      }
      buf += c;
    }
    p += g.length;
  }
  buf += ") Tj\rET\r";
}

}  // namespace

int initActPdfContents() {
  static bool allocated = false;
  if (!allocated) {
    actPdfContents.reserve(kContentsSize);
    allocated = true;
  }
  actPdfContents.clear();
  return 0;
}

int addRectangle(std::string& buf, int x, int y, int w, int h) {
  appendf(buf, "%i %i %i %i re\r", PDF.margin + x + 20, page_height() - PDF.margin - y, w, h);
  return 0;
}

int addFont(std::string& buf, const char* font, int size) {
  appendf(buf, " /%s %i Tf\r", font ? font : "", size);
  return 0;
}

int textPositon(std::string& buf, int dx, int dy) {
  appendf(buf, "%i %i Td\r", dx, dy);
  return 0;
}

int setTextLeading(std::string& buf, int leading) {
  appendf(buf, "%i TL\r", leading);
  return 0;
}

int pdf_append_img(int n, int x, int y, int w, int h) {
  appendf(actPdfContents, "q %d %d %d %d %d %d cm /Im%d Do Q\r", w, 0, 0, h,
          page_width() - w - x, page_height() - h - y, n);
  return 0;
}

int pdf_append_img_scale(int n, float x, float y, float w, float h, float b, float c) {
  const float W = static_cast<float>(page_width());
  const float H = static_cast<float>(page_height());
  actPdfContents += "q " + fixed6(w) + " " + fixed6(b) + " " + fixed6(c) + " " + fixed6(h) + " " +
                    fixed6(W - w - x) + " " + fixed6(H - h - y) + " cm ";
  appendf(actPdfContents, "/Im%d Do Q\r", n);
  return 0;
}

int pdf_append_img_logo(int offset) {
  appendf(actPdfContents, "q %d %d %d %d %d %d cm /Im0 Do Q\r", pdf_logo_width / 2, 0, 0,
          pdf_logo_height / 2, page_width() - pdf_logo_width - pdf_logo_pos_x,
          page_height() - offset - pdf_logo_height - pdf_logo_pos_y);
  return 0;
}

int pdfContentsAppendText(std::string& buf, const char* text, int x, int y, const char* font,
                          int size) {
  text_block(buf, text, size / 10 + size + 1, PDF.margin + x + 20, page_height() - PDF.margin - y,
             font, size);
  return 0;
}

int pdfContentsAppendTextCenter(std::string& buf, const char* text, int x, int y,
                                const char* font, int size, int width) {
  int len = text ? static_cast<int>(win_text_chars(text)) : 0;
  return pdfContentsAppendText(buf, text, x + (width - len * size / 2) / 2, y, font, size);
}

namespace {

// The width of a character beside ArialL2 in thousandths of the font size
// (pdf_text_width).
int proportional_width(unsigned code, bool russian) {
  auto width = [](char c) { return pdf_font_ArialL2_widths[static_cast<unsigned char>(win2none(c))]; };
  // Each character as wide as the glyph that draws it (a Polish letter as
  // its letter without diacritic).
  if (const int c = russian ? cyrylica_code(code) : 0; c != 0) return pdf_font_Cyrylica_widths[c];
  if (const int byte = unicode_to_win1250(code); byte >= 0 && pdf_font_holds(code, PdfFontCodes::kLatin2))
    return width(static_cast<char>(byte));
  if (const int glyph = pdf_unicode_glyph(PdfUnicodeFace::sans, code); glyph != 0)
    return pdf_unicode_width(PdfUnicodeFace::sans, glyph);
  int sum = 0;
  for (const char* l = unicode_lookalike(code); *l != '\0'; ++l) sum += width(*l);
  return sum;
}

// The width of a character of the fixed-pitch fonts in thousandths of the
// font size: CourierNewL2 and KalmitorMono, which draws the letters it
// lacks, alike (the Russian UI's Cyrillic letters in Cyrylica).
int mono_width(unsigned code, bool russian) {
  if (const int c = russian ? cyrylica_code(code) : 0; c != 0) return pdf_font_Cyrylica_widths[c];
  return 600;
}

}  // namespace

int pdf_text_width(const char* text) {
  if (text == nullptr) return 0;
  const bool russian = oo_texts_get_lang() == kRussian;
  int sum = 0;
  const char* const end = text + std::strlen(text);
  for (const char* p = text; p < end;) {
    // A letter kept as its character reference or as UTF-8 counts once.
    std::size_t length = 0;
    const unsigned code = win_char(p, static_cast<std::size_t>(end - p), &length);
    p += length == 0 ? 1 : length;
    sum += proportional_width(code, russian);
  }
  return sum;
}

std::string pdf_text_divided(std::string_view text, int first_width, int next_width, const char* font, bool keep_lf) {
  std::string out(text);
  if (first_width < 1 || next_width < 1) return out;
  PdfUnicodeFace face = PdfUnicodeFace::sans;
  const bool fixed = pdf_unicode_face_of(font ? font : "", &face) && face == PdfUnicodeFace::mono;
  const bool russian = oo_texts_get_lang() == kRussian;
  // Thousandths of the font size: a column is a character of a fixed-pitch
  // font, half the size in a proportional one.
  const long column = fixed ? 600 : 500;
  long limit = first_width * column;
  const auto breaks = [keep_lf](char c) {
    const auto b = static_cast<unsigned char>(c);
    return keep_lf ? c == ' ' || c == '\t' : b >= 1 && b <= 32;
  };
  std::size_t start = 0;         // the line's first byte
  long width = 0;                // of the line up to the character at i
  std::size_t blank = 0;         // the line's last blank
  long after_blank = 0;          // the line's width up to and with it
  bool has_blank = false;
  const auto new_line = [&](std::size_t at) {
    out[at] = '\n';
    start = at + 1;
    limit = next_width * column;
  };
  for (std::size_t i = 0; i < out.size();) {
    char& c = out[i];
    if (c == '\n' && keep_lf) {
      start = i + 1;
      width = 0;
      has_blank = false;
      limit = next_width * column;
      ++i;
      continue;
    }
    if (!keep_lf && (c == '\r' || c == '\n')) c = ' ';
    std::size_t length = 0;
    const unsigned code = win_char(out.data() + i, out.size() - i, &length);
    if (length == 0) length = 1;
    const long w = fixed ? mono_width(code, russian) : proportional_width(code, russian);
    if (breaks(c) && i > start) {
      // The word before the blank ends here: a line too wide ends at the
      // blank before that word, or, for a word wider than a line, here.
      if (width > limit && has_blank) {
        new_line(blank);
        width -= after_blank;
        has_blank = false;
      }
      if (width > limit) {
        new_line(i);
        width = 0;
        i += length;
        continue;
      }
      blank = i;
      after_blank = width + w;
      has_blank = true;
    }
    width += w;
    i += length;
  }
  if (width > limit && has_blank) new_line(blank);
  return out;
}

std::string pdf_text_wrapped(const std::string& text, int size, int width) {
  const auto fits = [&](const std::string& t) { return (pdf_text_width(t.c_str()) * size + 999) / 1000 <= width; };
  std::string out, line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && !fits(longer)) {
      out += line + "\n";
      line = word;
    } else {
      line = longer;
    }
    at = end + 1;
  }
  return out + line;
}

std::string pdf_text_wrapped_within(const std::string& text, int size, int width) {
  const auto wide = [&](const std::string& t) { return (pdf_text_width(t.c_str()) * size + 999) / 1000 > width; };
  std::string out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string wrapped = pdf_text_wrapped(text.substr(at, end - at), size, width);
    for (std::size_t from = 0;;) {
      const std::size_t line_end = std::min(wrapped.find('\n', from), wrapped.size());
      const std::string line = wrapped.substr(from, line_end - from);
      if (!wide(line)) {
        out += line;
      } else {
        // A word wider than a line: as many letters a line as fit, at
        // least one.
        std::string piece;
        for (std::size_t i = 0; i < line.size();) {
          std::size_t n = 0;
          win_char(line.data() + i, line.size() - i, &n);
          if (n == 0) n = 1;
          std::string longer = piece + line.substr(i, n);
          if (!piece.empty() && wide(longer)) {
            out += piece + "\n";
            piece = line.substr(i, n);
          } else {
            piece = std::move(longer);
          }
          i += n;
        }
        out += piece;
      }
      if (line_end >= wrapped.size()) break;
      out += '\n';
      from = line_end + 1;
    }
    if (end >= text.size()) break;
    out += '\n';
    at = end + 1;
  }
  return out;
}

int pdfContentsAppendTextDivide(std::string& buf, const char* text, int x, int y,
                                const char* font, int size, int max_width, int max_lines) {
  std::string wrapped;
  std::string line;
  int breaks = 0;
  // Character by character: a letter of several bytes is never split.
  const std::string_view all = text ? text : "";
  for (std::size_t i = 0; i < all.size();) {
    std::size_t length = 0;
    win_char(all.data() + i, all.size() - i, &length);
    const std::string_view c = all.substr(i, length);
    i += length;
    wrapped += c;
    line += c;
    if (pdf_text_width(line.c_str()) / 100 > max_width) {
      ++breaks;
      if (breaks >= max_lines) {
        wrapped.resize(wrapped.size() - c.size());
        break;
      }
      wrapped.insert(wrapped.size() - c.size(), "\n");
      line.assign(c);
    }
  }
  return pdfContentsAppendText(buf, wrapped.c_str(), x, y, font, size);
}

namespace {

// A page of text lines starts 50 points from the page's left edge and ends
// 5 points before its right edge (or before the logo, on the lines beside
// it); its letters are 10 points, or 9 or 8 where a line is wider than that
// at 10.  Its first line stands 40 points below the page's top, the next
// ones 10 points apart.
constexpr int kTextPageLeft = 50;
constexpr int kTextPageRightGap = 5;
constexpr int kTextPageSize = 10;
constexpr int kTextPageSmallest = 8;
constexpr int kTextPageTop = 30;
constexpr int kTextPageLeading = 10;

// The lines of a text page that stand beside the logo (first to last,
// counted from 0; none when first > last) and the room they have before it,
// in thousandths of a point at size 1.
struct LogoBand {
  long first = 1, last = 0;
  long room = 0;
};
LogoBand logo_band() {
  LogoBand band;
  if (pdf_use_img_logo != 1) return band;
  // The logo as pdf_append_img_logo draws it.
  const long left = page_width() - pdf_logo_width - pdf_logo_pos_x;
  const long bottom = page_height() - pdf_logo_height - pdf_logo_pos_y;
  const long top = bottom + pdf_logo_height / 2;
  if (pdf_logo_width <= 0 || pdf_logo_height <= 0 || left >= page_width()) return band;
  // A line's letters reach from 3 points below its base line to its size
  // above it.
  const long first_base = page_height() - kTextPageTop - kTextPageLeading;
  for (long i = 0; i < 1000; ++i) {
    const long base = first_base - i * kTextPageLeading;
    if (base + kTextPageSize <= bottom) break;
    if (base - 3 >= top) continue;
    if (band.first > band.last) band.first = i;
    band.last = i;
  }
  band.room = 1000L * std::max<long>(0, left - kTextPageLeft - kTextPageRightGap);
  return band;
}

// The characters of a line with their widths.
struct LineChar {
  std::size_t at, length;
  int width;
};
std::vector<LineChar> line_chars(std::string_view line, bool russian) {
  std::vector<LineChar> out;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t length = 0;
    const unsigned code = win_char(line.data() + i, line.size() - i, &length);
    if (length == 0) length = 1;
    out.push_back({i, length, mono_width(code, russian)});
    i += length;
  }
  return out;
}

// The page's text with the size that lets its lines end before the page's
// right edge.  A line beside the logo that is wider than the room before it
// but fits the page goes below the logo whole (a heading keeps its captions
// in their columns); every line still wider than its room is broken into
// lines that do (after its last blank that fits, else after its last
// character that fits).
std::string fitted_page_text(std::string_view text, int* size) {
  const bool russian = oo_texts_get_lang() == kRussian;
  const long page_room = 1000L * (page_width() - kTextPageLeft - kTextPageRightGap);
  const LogoBand band = logo_band();
  long shown = 0;  // the lines put out so far
  const auto room_of = [&](long line) { return line >= band.first && line <= band.last ? band.room : page_room; };
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  long widest = 0;
  for (std::string_view line : lines) {
    long w = 0;
    for (const LineChar& c : line_chars(line, russian)) w += c.width;
    widest = std::max(widest, w);
  }
  *size = kTextPageSize;
  while (*size > kTextPageSmallest && widest * *size > page_room) --*size;
  std::string out;
  for (std::size_t n = 0; n < lines.size(); ++n, ++shown) {
    if (n > 0) out += '\n';
    const std::string_view line = lines[n];
    const std::vector<LineChar> chars = line_chars(line, russian);
    long whole = 0;
    for (const LineChar& c : chars) whole += c.width;
    if (whole * *size > room_of(shown) && whole * *size <= page_room) {
      for (; shown <= band.last; ++shown) out += '\n';
    }
    // Piece by piece from character `first`: the characters that fit, and
    // after the line's indent the last blank among them.
    for (std::size_t first = 0; first < chars.size();) {
      const long room = room_of(shown);
      long w = 0;
      std::size_t end = first, blank = 0;
      bool indent = first == 0;
      for (; end < chars.size() && (w + chars[end].width) * *size <= room; ++end) {
        w += chars[end].width;
        if (line[chars[end].at] != ' ') indent = false;
        else if (!indent && end > first) blank = end;
      }
      if (end == chars.size() || end == first) {
        out += line.substr(chars[first].at);
        break;
      }
      const std::size_t cut = blank > 0 ? blank : end;
      out += line.substr(chars[first].at, chars[cut].at - chars[first].at);
      out += '\n';
      ++shown;
      first = line[chars[cut].at] == ' ' ? cut + 1 : cut;
    }
  }
  return out;
}

}  // namespace

int makePdfContents(const char* text) {
  initActPdfContents();
  if (pdf_use_img_logo == 1) pdf_append_img_logo(0);
  int size = kTextPageSize;
  const std::string fitted = fitted_page_text(text ? text : "", &size);
  text_block(actPdfContents, fitted.c_str(), kTextPageLeading, kTextPageLeft, page_height() - kTextPageTop,
             kPdfTextPageFont, size);
  return 0;
}

namespace {

int write_pdf_file(const char* const* page_texts, int n) {
  if (toPdf(kPdfFileName, page_texts, n) != 0) {
    const char* first = (page_texts && n > 0 && page_texts[0]) ? page_texts[0] : "";
    std::fprintf(stderr, "ERROR in toPdf(\"%s\",\"%s\");\n", kPdfFileName, first);
    return -1;
  }
  return 0;
}

int read_pdf_file(std::string& bytes) {
  if (kal::read_file(kPdfFileName, bytes) != 0) {
    std::fprintf(stderr, "pdf_file(): ERROR Can't open file '%s' to read binary !\n", kPdfFileName);
    return -2;
  }
  return 0;
}

}  // namespace

int pdf_file_bytes(const char* const* page_texts, int n, std::string& bytes) {
  int rc = write_pdf_file(page_texts, n);
  return rc != 0 ? rc : read_pdf_file(bytes);
}

int pdf_file(char* reply, int* /*reply_len*/, const char* const* page_texts, int n) {
  bin_file_flag = 1;
  if (int rc = write_pdf_file(page_texts, n); rc != 0) return rc;
  if (reply == nullptr) return 0;
  std::string bytes;
  if (int rc = read_pdf_file(bytes); rc != 0) return rc;
  return pdf_reply_append(bytes);
}

int pdf_file(char* reply, int* reply_len, const std::vector<std::string>& page_texts) {
  std::vector<const char*> ptrs;
  ptrs.reserve(page_texts.size());
  for (const std::string& t : page_texts) ptrs.push_back(t.c_str());
  return pdf_file(reply, reply_len, ptrs.data(), static_cast<int>(ptrs.size()));
}

// Printing goes through the system's print spooler client "lp".
namespace {
constexpr char kPrintCommand[] = "lp";
}

int spawnv_print(const char* /*path*/) {
  // Only prepared: the file is printed from the browser, nothing is started.
  std::printf("spawnv_print() pid=%d\n", 0);
  return 0;
}

int spawnv_print1(const char* path) {
  char* argv[] = {const_cast<char*>(kPrintCommand), const_cast<char*>(path ? path : ""), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, kPrintCommand, nullptr, nullptr, argv, environ) != 0) pid = -1;
  std::printf("spawnv_print() pid=%d\n", static_cast<int>(pid));
  return static_cast<int>(pid);
}

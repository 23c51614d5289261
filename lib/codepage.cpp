/*
 * Converts text between the program's Windows-1250 byte strings and other code pages, Unicode,
 * UTF-8 and PDF font codes. Many conversions first ask oo_texts_get_lang() and pick a 256-byte map
 * for that language, so the same call can give different bytes when the language changes. Unicode
 * is the common ground: win_char reads one character, which may be a "&#n;" reference, a two-byte
 * UTF-8 sequence (Russian and Spanish only) or a single byte. win2utf8, search_fold and the
 * win_text_* helpers are built on win_char, and utf82win goes the other way. The PDF helpers map
 * the same text onto the codes of two kinds of font.
 */
#include "lib/codepage.hpp"

#include <array>
#include <cstring>
#include <string>

#include "server/oo_texts.hpp"

// from_lists maps entry i of one list to entry i of another, so the four lists must keep their
// entries in the same order and hold exactly 18 bytes each.
const unsigned char plconv_Windows_EE[18] = {0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF,
                                             0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF};
const unsigned char plconv_ISO_Latin_2[18] = {0xA1, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0xA6, 0xAC, 0xAF,
                                              0xB1, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0xB6, 0xBC, 0xBF};
const unsigned char plconv_Mazovia[18] = {0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA0, 0xA1,
                                          0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA6, 0xA7};
const unsigned char plconv_CP852[18] = {0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0x8D, 0xBD,
                                        0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98, 0xAB, 0xBE};

namespace {

// The values compared with oo_texts_get_lang() to choose a map; any other language takes the
// default branch of each switch.
constexpr int kPolish = 0;
constexpr int kCzech = 3;
constexpr int kRussian = 7;

// One byte in Windows-1250 and its counterpart in the other code page; from_pairs reads it in
// either direction.
struct Pair {
  unsigned char win;
  unsigned char iso;
};

// Letters whose Windows-1250 and ISO-8859-2 codes differ.
constexpr Pair kPolishDiff[] = {{0xB9, 0xB1}, {0x9C, 0xB6}, {0x9F, 0xBC},
                                {0xA5, 0xA1}, {0x8C, 0xA6}, {0x8F, 0xAC}};
// Used by win2iso, iso2win and the *_org functions when the language is kCzech.
constexpr Pair kCzechDiff[] = {{0x9A, 0xB9}, {0x9D, 0xBB}, {0x9E, 0xBE},
                               {0x8A, 0xA9}, {0x8D, 0xAB}, {0x8E, 0xAE}};

// A 256-byte map; identity except for the pairs given.
using Map = std::array<unsigned char, 256>;

// Built at compile time, so the maps made from it below cost nothing at run time.
constexpr Map identity() {
  Map m{};
  for (int i = 0; i < 256; ++i) m[i] = static_cast<unsigned char>(i);
  return m;
}

// With reverse set, the pairs are read iso to win, so one list gives both directions. When two
// pairs share a key, the later pair wins.
template <std::size_t N>
constexpr Map from_pairs(const Pair (&pairs)[N], bool reverse) {
  Map m = identity();
  for (const Pair& p : pairs) {
    if (reverse)
      m[p.iso] = p.win;
    else
      m[p.win] = p.iso;
  }
  return m;
}

// Both pointers must reach 18 bytes; every byte not in from keeps its own code.
constexpr Map from_lists(const unsigned char* from, const unsigned char* to) {
  Map m = identity();
  for (int i = 0; i < 18; ++i) m[from[i]] = to[i];
  return m;
}

// Constant tables computed by the compiler. The list-based maps below are built on first use
// instead, because the plconv arrays are not constexpr.
constexpr Map kWin2IsoPl = from_pairs(kPolishDiff, false);
constexpr Map kIso2WinPl = from_pairs(kPolishDiff, true);
constexpr Map kWin2IsoCz = from_pairs(kCzechDiff, false);
constexpr Map kIso2WinCz = from_pairs(kCzechDiff, true);

// Built once, on the first call, as a function-local static; later calls return the same table.
const Map& win2maz_map() {
  static const Map m = from_lists(plconv_Windows_EE, plconv_Mazovia);
  return m;
}
const Map& maz2win_map() {
  static const Map m = from_lists(plconv_Mazovia, plconv_Windows_EE);
  return m;
}
const Map& win2cp852_map() {
  static const Map m = from_lists(plconv_Windows_EE, plconv_CP852);
  return m;
}
const Map& win2iso_pl_map() {
  static const Map m = from_lists(plconv_Windows_EE, plconv_ISO_Latin_2);
  return m;
}
const Map& iso2win_pl_map() {
  static const Map m = from_lists(plconv_ISO_Latin_2, plconv_Windows_EE);
  return m;
}

// The cast to unsigned char makes bytes 0x80-0xFF index 128-255 rather than a negative position.
inline char apply(const Map& m, char c) {
  return static_cast<char>(m[static_cast<unsigned char>(c)]);
}

// Rewrites the text in place up to its NUL and returns the same pointer; a null pointer gives null
// back and changes nothing.
template <typename F>
char* repl(char* text, F f) {
  if (text == nullptr) return nullptr;
  for (char* p = text; *p != '\0'; ++p) *p = f(*p);
  return text;
}

// The string form has no terminator to stop at, so embedded NUL bytes are passed through f as
// well.
template <typename F>
void repl(std::string& text, F f) {
  for (char& c : text) c = f(c);
}

}  // namespace

// Reads the language once per character. Languages other than kPolish and kCzech get the byte back
// unchanged.
char win2iso(char c) {
  switch (oo_texts_get_lang()) {
    case kPolish: return apply(kWin2IsoPl, c);
    case kCzech: return apply(kWin2IsoCz, c);
    default: return c;
  }
}

// A carriage return becomes a space in every language, before any map is applied.
char iso2win(char c) {
  if (c == '\r') return ' ';
  switch (oo_texts_get_lang()) {
    case kPolish: return apply(kIso2WinPl, c);
    case kCzech: return apply(kIso2WinCz, c);
    default: return c;
  }
}

// Each listed byte becomes a plain ASCII letter and every other byte stays as it is. No language
// check is made.
char win2none(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0xB9: return 'a';
    case 0xE6: return 'c';
    case 0xEA: return 'e';
    case 0xB3: return 'l';
    case 0xF1: return 'n';
    case 0xF3: return 'o';
    case 0x9C: return 's';
    case 0x9F: return 'z';
    case 0xBF: return 'z';
    case 0xA5: return 'A';
    case 0xC6: return 'C';
    case 0xCA: return 'E';
    case 0xA3: return 'L';
    case 0xD1: return 'N';
    case 0xD3: return 'O';
    case 0x8C: return 'S';
    case 0xAF: return 'Z';
    case 0x8F: return 'Z';
    default: return c;
  }
}

// In-place wrappers: each byte is replaced by its converted value, so the length never changes.
char* repl_win2iso(char* text) { return repl(text, win2iso); }
char* repl_iso2win(char* text) { return repl(text, iso2win); }
char* repl_win2none(char* text) { return repl(text, win2none); }
void repl_win2iso(std::string& text) { repl(text, win2iso); }
void repl_iso2win(std::string& text) { repl(text, iso2win); }
void repl_win2none(std::string& text) { repl(text, win2none); }

// Unlike win2iso, every language other than kRussian and kCzech, not only kPolish, takes the
// 18-entry list map.
char win2iso_org(char c) {
  switch (oo_texts_get_lang()) {
    case kRussian: return c;
    case kCzech: return win2iso(c);
    default: return apply(win2iso_pl_map(), c);
  }
}

// The returned pointer addresses 256 bytes that live for the whole program. The map can change
// with the language between calls.
const unsigned char* win2iso_org_map() {
  static constexpr Map kSame = identity();
  switch (oo_texts_get_lang()) {
    case kRussian: return kSame.data();
    case kCzech: return kWin2IsoCz.data();
    default: return win2iso_pl_map().data();
  }
}

// Unlike iso2win, a carriage return is left as it is.
char iso2win_org(char c) {
  switch (oo_texts_get_lang()) {
    case kRussian: return c;
    case kCzech: return apply(kIso2WinCz, c);
    default: return apply(iso2win_pl_map(), c);
  }
}

// Applies the list map in every language except kRussian, where bytes pass unchanged.
char win2maz(char c) {
  return oo_texts_get_lang() == kRussian ? c : apply(win2maz_map(), c);
}

char maz2win(char c) {
  return oo_texts_get_lang() == kRussian ? c : apply(maz2win_map(), c);
}

char* repl_win2maz(char* text) { return repl(text, win2maz); }
char* repl_maz2win(char* text) { return repl(text, maz2win); }
void repl_win2maz(std::string& text) { repl(text, win2maz); }
void repl_maz2win(std::string& text) { repl(text, maz2win); }

// Only this direction exists; nothing here maps CP852 back.
char win2cp852(char c) {
  return oo_texts_get_lang() == kRussian ? c : apply(win2cp852_map(), c);
}

char* repl_win2cp852(char* text) { return repl(text, win2cp852); }
void repl_win2cp852(std::string& text) { repl(text, win2cp852); }

// Takes the two bytes of a UTF-8 character with lead D0 or D1 and returns a small code from fixed
// offsets, or 0 for anything else. For example, D0 90 gives 0x50 + (0x90 - 0x86) = 0x5A.
int utf8_to_cyrylica(unsigned char first, unsigned char second) {
  if (first == 0xD0) {
    if (second >= 0x81 && second <= 0x84) return 0x4B + (second - 0x81);  // Ё Ђ Ѓ Є
    if (second >= 0x86 && second <= 0xBF) return 0x50 + (second - 0x86);  // І ... п
    return 0;
  }
  if (first == 0xD1) {
    if (second >= 0x80 && second <= 0x84) return 0x8A + (second - 0x80);  // р ... ф
    if (second == 0x85) return 0xD4;  // х has no code of its own; the font's ҳ looks the same
    if (second >= 0x86 && second <= 0x91) return 0x8F + (second - 0x86);  // ц ... ё
    return 0;
  }
  return 0;
}

// An empty or null text gives 0. When the second byte is the terminating NUL, it fails every
// range, so no byte beyond the string is read.
int is_cyrylica(const char* p) {
  if (p == nullptr || *p == '\0') return 0;
  return utf8_to_cyrylica(static_cast<unsigned char>(p[0]), static_cast<unsigned char>(p[1]));
}

// Tries the four numeric references in order at p. On a match it returns the one-byte replacement
// and sets *length to the reference's length, for example 6 for "&#169;". Otherwise it returns 0
// and sets *length to 0.
char is_html_char(const char* p, int* length) {
  struct Ref {
    const char* text;
    char repl;
  };
  static constexpr Ref kRefs[] = {
      {"&#169;", 'c'}, {"&#8222;", '"'}, {"&#8211;", '-'}, {"&#8221;", '"'}};
  if (p != nullptr) {
    for (const Ref& r : kRefs) {
      std::size_t n = std::strlen(r.text);
      if (std::strncmp(p, r.text, n) == 0) {
        if (length) *length = static_cast<int>(n);
        return r.repl;
      }
    }
  }
  if (length) *length = 0;
  return 0;
}

// ASCII letters only; bytes at or above 0x80 always give 0.
int is_az(char c) { return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ? 1 : 0; }

// --- the code pages of the PDF fonts -------------------------------------------

namespace {

// Compared with oo_texts_get_lang() in win_char, where Spanish, like Russian, accepts two-byte
// UTF-8.
constexpr int kSpanish = 6;
// Where the standard fonts keep the Spanish texts' º, ñ and Ñ: codes that
// Windows-1250 leaves free.
constexpr unsigned char kOrdinalStandard = 0x81;
constexpr unsigned char kNtildeStandard = 0x83;
constexpr unsigned char kNtildeCapitalStandard = 0x88;
constexpr unsigned char kOrdinalLatin2 = 0xB0;    // the degree sign, its look-alike in Latin-2

// The bytes that Windows-1250 leaves free; the fonts draw '?' for them when
// they come as bytes of a text.
constexpr unsigned char kUndefined1250[] = {0x81, 0x83, 0x88, 0x90, 0x98};

// Windows-1250 -> the Latin-2 fonts, where the codes differ: the letters to
// their ISO-8859-2 codes, the signs ISO-8859-2 lacks to look-alikes.  The
// Windows punctuation (‚ „ … † ‡ ‰ ‹ › ‘ ’ “ ” • – — ™) keeps its codes.
constexpr Pair kWin1250Latin2[] = {
    {0x80, 'E'},  {0x8A, 0xA9}, {0x8C, 0xA6}, {0x8D, 0xAB}, {0x8E, 0xAE}, {0x8F, 0xAC},  // € Š Ś Ť Ž Ź
    {0x9A, 0xB9}, {0x9C, 0xB6}, {0x9D, 0xBB}, {0x9E, 0xBE}, {0x9F, 0xBC},                // š ś ť ž ź
    {0xA1, 0xB7}, {0xA5, 0xA1}, {0xA6, '|'},  {0xA9, 'c'},  {0xAB, '"'},  {0xAC, '-'},   // ˇ Ą ¦ © « ¬
    {0xAE, 'R'},  {0xB1, '+'},  {0xB5, 'u'},  {0xB6, 'P'},  {0xB7, '.'},  {0xB9, 0xB1},  // ® ± µ ¶ · ą
    {0xBB, '"'},  {0xBC, 0xA5}, {0xBE, 0xB5},                                            // » Ľ ľ
};

// In both maps the free Windows-1250 bytes turn into '?'. Only the Latin-2 map also moves the
// letters and replaces signs.
Map font_map(bool latin2) {
  Map m = identity();
  for (unsigned char c : kUndefined1250) m[c] = '?';
  if (latin2)
    for (const Pair& p : kWin1250Latin2) m[p.win] = p.iso;
  return m;
}

// --- the program's text and Unicode ----------------------------------------------

// Unicode of the Windows-1250 bytes 80-FF.
constexpr unsigned short kWin1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Ё, А-я, ё.
bool russian_letter(unsigned code) { return code == 0x401 || (code >= 0x410 && code <= 0x44F) || code == 0x451; }

// The UTF-8 character at p of n bytes: its value and length, or length 0
// when the bytes there are not a well-formed character.
unsigned utf8_decode(const unsigned char* p, std::size_t n, std::size_t* length) {
  *length = 0;
  // For example, E2 82 AC needs 3 bytes: the code starts from E2 & 0x0F = 2 and gains six bits
  // from each following byte, giving 0x20AC with length 3. Lead bytes C0, C1 and F5-FF are
  // rejected before any continuation byte is read.
  if (n == 0) return 0;
  const unsigned char c = p[0];
  if (c < 0x80) {
    *length = 1;
    return c;
  }
  std::size_t need;
  unsigned code, min;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 2, code = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 3, code = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 4, code = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A truncated sequence at the end of the buffer fails here, so nothing past n is read.
  if (n < need) return 0;
  for (std::size_t i = 1; i < need; ++i) {
    if (!continuation(p[i])) return 0;
    code = (code << 6) | (p[i] & 0x3F);
  }
  // The min check rejects overlong forms, for example E0 80 80 giving 0. Codes above U+10FFFF and
  // UTF-16 surrogates are rejected as well.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  *length = need;
  return code;
}

}  // namespace

// Only a name of 'F' followed by a digit selects the Windows-1250 codes. Any other name, or a null
// one, gets Latin-2.
PdfFontCodes pdf_font_codes(const char* font) {
  if (font != nullptr && font[0] == 'F' && font[1] >= '0' && font[1] <= '9') return PdfFontCodes::kWindows1250;
  return PdfFontCodes::kLatin2;
}

// Both maps are built once, on the first call.
char pdf_font_char(char c, PdfFontCodes codes) {
  static const Map kLatin2 = font_map(true);
  static const Map kStandard = font_map(false);
  return apply(codes == PdfFontCodes::kLatin2 ? kLatin2 : kStandard, c);
}

// A character that Windows-1250 holds goes through pdf_font_char. The three Spanish signs return
// their font codes directly, so the standard font's free bytes avoid the '?' that pdf_font_char
// gives those bytes as text. Anything else falls back to an ASCII look-alike.
std::string pdf_font_glyph(unsigned code, PdfFontCodes codes) {
  const bool latin2 = codes == PdfFontCodes::kLatin2;
  if (const int byte = unicode_to_win1250(code); byte >= 0)
    return std::string(1, pdf_font_char(static_cast<char>(byte), codes));
  switch (code) {
    case 0xBA: return std::string(1, static_cast<char>(latin2 ? kOrdinalLatin2 : kOrdinalStandard));  // º
    case 0xF1: return latin2 ? "n" : std::string(1, static_cast<char>(kNtildeStandard));               // ñ
    case 0xD1: return latin2 ? "N" : std::string(1, static_cast<char>(kNtildeCapitalStandard));        // Ñ
    default: return unicode_lookalike(code);
  }
}

// In Latin-2 a byte counts as held only if it is ASCII or stays a high code after mapping. A byte
// turned into an ASCII look-alike, or into '?', is not held.
bool pdf_font_holds(unsigned code, PdfFontCodes codes) {
  if (const int byte = unicode_to_win1250(code); byte >= 0) {
    if (codes == PdfFontCodes::kWindows1250) return true;
    // The Latin-2 fonts draw a sign of their own or an ASCII look-alike.
    return byte < 0x80 || static_cast<unsigned char>(pdf_font_char(static_cast<char>(byte), codes)) >= 0x80;
  }
  return codes == PdfFontCodes::kWindows1250 && (code == 0xBA || code == 0xF1 || code == 0xD1);
}

// Returns a pointer to static storage that is valid for the whole run; it is never null and never
// empty.
const char* unicode_lookalike(unsigned code) {
  // U+00A0-U+017F, one letter each; '*' marks the few of two letters.
  static constexpr char kLatin[] =
      " !cLoY|S\"ca\"--R-o+23'uP.,1o\"????"  // A0-BF
      "AAAAAA*CEEEEIIIIDNOOOOOxOUUUUY**"     // C0-DF
      "aaaaaa*ceeeeiiiidnooooo:ouuuuy*y"     // E0-FF
      "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"     // 100-11F
      "GgGgHhHhIiIiIiIiIi**JjKkkLlLlLlL"     // 120-13F
      "lLlNnNnNnnNnOoOoOo**RrRrRrSsSsSs"     // 140-15F
      "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";    // 160-17F
  // 0xE0 entries, one for each code from U+00A0 to U+017F, plus the terminating NUL.
  static_assert(sizeof kLatin == 0xE0 + 1);
  static constexpr struct {
    unsigned code;
    const char* text;
  } kWide[] = {{0xC6, "AE"}, {0xDE, "Th"}, {0xDF, "ss"}, {0xE6, "ae"}, {0xFE, "th"},
               {0x132, "IJ"}, {0x133, "ij"}, {0x152, "OE"}, {0x153, "oe"}};
  // Built on first use. The two-letter entries overwrite their '*' by position, for example 0xC6
  // at index 0x26 becomes "AE".
  static const std::array<std::string, 0xE0> table = [] {
    std::array<std::string, 0xE0> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = std::string(1, kLatin[i]);
    for (const auto& w : kWide) t[w.code - 0xA0] = w.text;
    return t;
  }();
  // Any code not covered by these ranges gives "?".
  if (code >= 0xA0 && code < 0x180) return table[code - 0xA0].c_str();
  if (code >= 0x2010 && code <= 0x2015) return "-";  // hyphens and dashes
  if (code == 0x2032) return "'";
  if (code == 0x2033) return "\"";
  if (code == 0x2212) return "-";
  return "?";
}

// Zero slots in kHigh are codes that Windows-1252 leaves undefined, and they are skipped. For
// example, 0x20AC is found at slot 0 and gives 0x80, while 0x81 gives -1.
int unicode_to_win1252(unsigned code) {
  // Windows-1252 is ISO-8859-1 but for 80-9F.
  static constexpr unsigned short kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] != 0 && kHigh[i] == code) return 0x80 + i;
  return -1;
}

// A PDF Differences array: each number starts a run of consecutive codes that the glyph names
// after it take in turn.
const char* pdf_win1250_differences() {
  return "[129 /ordmasculine 131 /ntilde 136 /Ntilde 140 /Sacute /Tcaron 143 /Zacute 156 /sacute /tcaron 159 /zacute 161 "
         "/caron /breve /Lslash 165 /Aogonek 170 /Scedilla 175 /Zdotaccent 178 /ogonek /lslash 185 "
         "/aogonek /scedilla 188 /Lcaron /hungarumlaut /lcaron /zdotaccent /Racute 195 /Abreve 197 "
         "/Lacute /Cacute 200 /Ccaron 202 /Eogonek 204 /Ecaron 207 /Dcaron /Dcroat /Nacute /Ncaron "
         "213 /Ohungarumlaut 216 /Rcaron /Uring 219 /Uhungarumlaut 222 /Tcommaaccent 224 /racute 227 "
         "/abreve 229 /lacute /cacute 232 /ccaron 234 /eogonek 236 /ecaron 239 /dcaron /dcroat "
         "/nacute /ncaron 245 /ohungarumlaut 248 /rcaron /uring 251 /uhungarumlaut 254 /tcommaaccent "
         "/dotaccent]";
}

// Bytes below 0x80 are ASCII and keep their value.
unsigned win1250_to_unicode(unsigned char c) { return c < 0x80 ? c : kWin1250High[c - 0x80]; }

// Returns the byte, or -1. For example, 0x20AC gives 0x80, and any code at or above 0x2200 gives
// -1 without a table lookup.
int unicode_to_win1250(unsigned code) {
  if (code < 0x80) return static_cast<int>(code);
  static const std::array<int, 0x2200> reverse = [] {
    std::array<int, 0x2200> r{};
    r.fill(-1);
    // Every entry of kWin1250High lies below 0x2200, so each index stays inside the table. It is
    // filled once, on the first call.
    for (int i = 0; i < 128; ++i) r[kWin1250High[i]] = 0x80 + i;
    return r;
  }();
  return code < reverse.size() ? reverse[code] : -1;
}

// Reads only decimal references of the form "&#digits;". For example, "&#169;" gives 169 and sets
// *length to 6. On any failure it returns 0 with *length 0, which is the signal callers check.
unsigned char_ref(const char* p, std::size_t n, std::size_t* length) {
  *length = 0;
  if (p == nullptr || n < 4 || p[0] != '&' || p[1] != '#') return 0;
  unsigned code = 0;
  std::size_t i = 2;
  // At most seven digits are read, so the value cannot overflow an unsigned int; an eighth digit
  // makes the ';' test below fail.
  for (; i < n && i < 2 + 7 && p[i] >= '0' && p[i] <= '9'; ++i) code = code * 10 + static_cast<unsigned>(p[i] - '0');
  if (i == 2 || i >= n || p[i] != ';') return 0;
  // Codes below 0xA0 are refused, so "&#65;" stays as literal text rather than becoming 'A'.
  if (code < 0xA0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  *length = i + 1;
  return code;
}

namespace {

// The bytes of the whole characters at the start of the text that keep(n,
// end) lets in: n characters before the next one, which would end at byte
// end; and in *count how many they are.
template <class Keep>
std::size_t whole_chars(std::string_view text, Keep keep, std::size_t* count = nullptr) {
  // keep sees the next character before it is taken. The loop stops at the first refusal, so the
  // result always ends on a character boundary.
  std::size_t i = 0, n = 0;
  while (i < text.size()) {
    std::size_t length = 0;
    win_char(text.data() + i, text.size() - i, &length);
    if (!keep(n, i + length)) break;
    i += length;
    ++n;
  }
  if (count) *count = n;
  return i;
}

}  // namespace

// Counts characters as win_char reads them, so a reference or an accepted UTF-8 pair counts as
// one.
std::size_t win_text_chars(std::string_view text) {
  std::size_t count = 0;
  whole_chars(text, [](std::size_t, std::size_t) { return true; }, &count);
  return count;
}

// Returns the number of bytes that hold the first chars characters, or the whole length if there
// are fewer.
std::size_t win_text_prefix(std::string_view text, std::size_t chars) {
  return whole_chars(text, [chars](std::size_t n, std::size_t) { return n < chars; });
}

// For example, "a&#261;b" with 3 bytes: 'a' ends at byte 1 and is kept, the reference would end at
// byte 7, so 1 is returned.
std::size_t win_text_fit(std::string_view text, std::size_t bytes) {
  return whole_chars(text, [bytes](std::size_t, std::size_t end) { return end <= bytes; });
}

// Each reference becomes its Windows-1250 byte when one exists, otherwise a look-alike. Every
// other byte, including a malformed "&#", is copied unchanged.
std::string win_text_plain(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const unsigned code = char_ref(text.data() + i, text.size() - i, &length);
    if (length == 0) {
      out += text[i++];
      continue;
    }
    if (const int byte = unicode_to_win1250(code); byte >= 0)
      out += static_cast<char>(byte);
    else
      out += unicode_lookalike(code);
    i += length;
  }
  return out;
}

namespace {

// The lower-case letter of an upper-case one (Latin-1, Latin Extended-A,
// Greek, Cyrillic); any other character as it is.
unsigned lower_letter(unsigned c) {
  // Lower and upper case are 0x20 apart in Latin-1, Greek and the main Cyrillic block, and 0x50
  // apart for 0x400-0x40F. In Latin Extended-A they alternate: 0x104 is even in its range and
  // gives 0x105, and 0x139 is odd and gives 0x13A.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F))
    return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c == 0x178) return 0xFF;
  const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  const bool even_upper = (c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177);
  if (odd_upper && c % 2 == 1) return c + 1;
  if (even_upper && c % 2 == 0) return c + 1;
  return c;
}

}  // namespace

// Rewrites only references to upper-case letters, for example "&#260;" becomes "&#261;". Text with
// no "&#" returns at once, unchanged.
void lower_char_refs(std::string& text) {
  std::size_t from = text.find("&#");
  if (from == std::string::npos) return;
  std::string out = text.substr(0, from);
  for (std::size_t i = from; i < text.size();) {
    std::size_t length = 0;
    const unsigned code = char_ref(text.data() + i, text.size() - i, &length);
    if (length == 0) {
      out += text[i++];
      continue;
    }
    // A reference that does not change is copied byte for byte, so leading zeros in it survive.
    const unsigned lower = lower_letter(code);
    if (lower == code)
      out.append(text, i, length);
    else
      out += "&#" + std::to_string(lower) + ";";
    i += length;
  }
  text = std::move(out);
}

// A reference takes precedence over everything else. Then, in Russian or Spanish only, a
// well-formed two-byte UTF-8 character is accepted if it is at most U+017F or, in Russian, a
// Russian letter. Anything else is one Windows-1250 byte. For example, in Spanish C3 B1 gives 0xF1
// with length 2.
unsigned win_char(const char* p, std::size_t n, std::size_t* length) {
  if (p == nullptr || n == 0) {
    *length = 0;
    return 0;
  }
  if (p[0] == '&') {
    if (const unsigned code = char_ref(p, n, length); *length > 0) return code;
  }
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  const int language = oo_texts_get_lang();
  // Only two bytes are passed to utf8_decode, so three- and four-byte sequences fail there and are
  // read one byte at a time.
  if ((language == kRussian || language == kSpanish) && n >= 2 && continuation(u[1])) {
    std::size_t len = 0;
    const unsigned code = utf8_decode(u, 2, &len);
    if (len == 2 && (code <= 0x17F || (language == kRussian && russian_letter(code)))) {
      *length = 2;
      return code;
    }
  }
  *length = 1;
  return win1250_to_unicode(u[0]);
}

// out must have room for 4 bytes; the return value is how many were written. For example, 0x105
// gives C4 85.
std::size_t utf8_encode(unsigned code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// Every character, references included, comes out as UTF-8, so "&#241;" becomes C3 B1.
std::string win2utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  char bytes[4];
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const unsigned code = win_char(text.data() + i, text.size() - i, &length);
    out.append(bytes, utf8_encode(code, bytes));
    i += length;
  }
  return out;
}

// File names on disk use UTF-8; text_of_disk_name reverses this through utf82win.
std::string disk_name(std::string_view text) { return win2utf8(text); }

std::string text_of_disk_name(std::string_view name) { return utf82win(name); }

// Output is UTF-8 with each letter in lower case. fold_byte, when given, is applied first and only
// to single-byte characters, never to references or UTF-8 pairs.
std::string search_fold(std::string_view text, int (*fold_byte)(int)) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  char bytes[4];
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    unsigned code = win_char(text.data() + i, text.size() - i, &length);
    // A plain byte (no reference, no UTF-8 character) folds as the caller
    // folds bytes first.
    if (length == 1 && fold_byte)
      code = win1250_to_unicode(static_cast<unsigned char>(fold_byte(static_cast<unsigned char>(text[i]))));
    out.append(bytes, utf8_encode(lower_letter(code), bytes));
    i += length;
  }
  return out;
}

// *replaced, when given, receives the number of broken sequences.
std::string utf82win(std::string_view text, std::size_t* replaced) {
  std::string out;
  out.reserve(text.size());
  std::size_t count = 0;
  const bool russian = oo_texts_get_lang() == kRussian;
  const auto* u = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const unsigned code = utf8_decode(u + i, text.size() - i, &length);
    if (length == 0) {
      // Not UTF-8: the byte and the continuation bytes after it are one
      // broken character.
      out += '?';
      ++count;
      // Skips the continuation bytes after the bad byte, so a single '?' stands for the whole
      // broken sequence.
      for (++i; i < text.size() && continuation(u[i]);) ++i;
      continue;
    }
    if (const int byte = unicode_to_win1250(code); byte >= 0) {
      out += static_cast<char>(byte);
    } else if (russian && russian_letter(code)) {
      out.append(text.data() + i, length);
    } else {
      // For example, C3 B1 decodes to 0xF1, which Windows-1250 does not hold, so it becomes
      // "&#241;".
      out += "&#" + std::to_string(code) + ";";
    }
    i += length;
  }
  if (replaced) *replaced = count;
  return out;
}

// Each byte is read as a Latin-1 code. Codes that Windows-1250 holds become its byte, and the rest
// are written as UTF-8, for example F1 becomes C3 B1.
std::string latin1_to_win(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char bytes[4];
  for (char c : text) {
    const unsigned code = static_cast<unsigned char>(c);
    if (const int byte = unicode_to_win1250(code); byte >= 0)
      out += static_cast<char>(byte);
    else
      out.append(bytes, utf8_encode(code, bytes));
  }
  return out;
}

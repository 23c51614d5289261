// Letters that the printouts' own fonts lack (è ñ œ ¿ €, Cyrillic outside
// the Russian UI) drawn by their glyphs in the Unicode fonts: read back as
// typed by pdftotext from every text font in the Polish, Spanish and Russian
// UI; embedded only when a page draws them, as a subset that holds just those
// glyphs (read back with fontTools); the fixed-pitch columns in place.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "lib/codepage.hpp"
#include "pdf/pdfpage.hpp"
#include "pdf/topdf.hpp"
#include "pdf/unicode_font.hpp"
#include "server/oo_texts.hpp"
#include "tests/pdf_testutil.hpp"

namespace {

using kaltest::PdfSwitches;
using kaltest::WorkDir;
using PageFn = std::function<void()>;

std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// What the issue's users typed, with Polish letters.
const std::vector<std::string>& typed_strings() {
  static const std::vector<std::string> all = {
      u8s(u8"Muñoz ¿Señor?"),         u8s(u8"Éloïse Çà où"), u8s(u8"Perché città"),
      u8s(u8"Peña Crème Œuvre Иван"), u8s(u8"¿por qué? Не заводится"), u8s(u8"ÈÑ123"),
      u8s(u8"Łódź Żółć"),             u8s(u8"€ 12,50 ± 0,5 µF © «Ωmega» Ğğ Şş ŵ ẞ"),
  };
  return all;
}

// A one-page document of text blocks, each in its font, one below another.
std::string write_blocks(const std::vector<std::pair<std::string, std::string>>& blocks, int size = 12) {
  std::vector<PageFn> pages = {[&] {
    int y = 0;
    for (const auto& [font, text] : blocks) {
      pdfContentsAppendText(actPdfContents, text.c_str(), 0, y, font.c_str(), size);
      y += 3 * size;
    }
  }};
  EXPECT_EQ(kaltest::write_document("t.pdf", pages), 0);
  EXPECT_EQ(kaltest::qpdf_problems("t.pdf"), "");
  return kaltest::read_bytes("t.pdf");
}

// The text of "t.pdf" as pdftotext reads it, every run of blanks and line
// ends one blank.
std::string pdftotext() {
  const std::string text = kaltest::run("pdftotext -enc UTF-8 t.pdf -", false).out;
  return std::regex_replace(kaltest::trimmed(text), std::regex("\\s+"), " ");
}

// The fonts pdffonts lists: name -> "type encoding emb sub uni".
std::map<std::string, std::string> fonts_listed() {
  std::map<std::string, std::string> seen;
  for (const std::string& l : kaltest::lines_of(kaltest::run("pdffonts t.pdf").out)) {
    std::smatch m;
    if (std::regex_match(l, m, std::regex("(\\S+)\\s+(CID TrueType|TrueType|Type 1)\\s+(\\S+)\\s+(yes|no)\\s+(yes|no)\\s+"
                                          "(yes|no)\\s.*")))
      seen[m[1]] = std::string(m[2]) + " " + std::string(m[3]) + " " + std::string(m[4]) + " " +
                   std::string(m[5]) + " " + std::string(m[6]);
  }
  return seen;
}

// The Unicode fonts among them, by their names without the subset tag.
std::set<std::string> unicode_fonts_listed() {
  std::set<std::string> out;
  for (const auto& [name, what] : fonts_listed()) {
    std::smatch m;
    if (std::regex_match(name, m, std::regex("[A-Z]{6}\\+(Kalmitor\\w+)"))) {
      EXPECT_EQ(what, "CID TrueType Identity-H yes yes yes") << name;
      out.insert(m[1]);
    }
  }
  return out;
}

// The program's text of what a user typed, as the pages of the UI store it.
std::string stored(const std::string& utf8, int lang) {
  oo_texts_set_lang(lang);
  return utf82win(utf8);
}

class UnicodeFonts : public PdfSwitches {};

// Each typed string, in each text font the printouts use and in the Polish,
// Spanish and Russian UI, reads back as typed.
TEST_F(UnicodeFonts, TypedLettersReadBackFromEveryTextFont) {
  const char* const fonts[] = {"CourierNewL2", "ArialL2", "F4", "F0", "F9"};
  for (int lang : {0, 6, 7}) {
    for (const char* font : fonts) {
      WorkDir wd;
      std::vector<std::pair<std::string, std::string>> blocks;
      for (const std::string& t : typed_strings()) blocks.push_back({font, stored(t, lang)});
      write_blocks(blocks);
      std::string want;
      for (const std::string& t : typed_strings()) want += (want.empty() ? "" : " ") + t;
      EXPECT_EQ(pdftotext(), want) << font << " lang " << lang;
    }
  }
}

// A document embeds a Unicode font only when a page draws with it: never for
// what the fonts of old hold (Polish text, the Western letters of the
// standard fonts' companions, the Russian UI's Cyrillic in Cyrylica).
TEST_F(UnicodeFonts, EmbeddedOnlyWhenAPageDrawsWithThem) {
  struct Case {
    const char* what;
    int lang;
    std::vector<std::pair<std::string, std::string>> blocks;
    std::set<std::string> embedded;
  } cases[] = {
      {"Polish", 0, {{"ArialL2", "Zażółć gęślą"}, {"CourierNewL2", "jaźń"}, {"F4", "ŁÓDŹ"}}, {}},
      {"Western in a standard font", 0, {{"F4", "Mu&#241;oz Cr&#232;me &#338;uvre"}}, {}},
      {"Russian in Cyrylica", 7, {{"ArialL2", u8s(u8"Иван")}, {"F4", u8s(u8"Петров")}}, {}},
      {"Western in ArialL2", 0, {{"ArialL2", "Mu&#241;oz"}}, {"KalmitorSans"}},
      {"Western in CourierNewL2", 6, {{"CourierNewL2", "Mu&#241;oz"}}, {"KalmitorMono"}},
      {"Cyrillic on a Polish page", 0, {{"F4", "&#1048;&#1074;&#1072;&#1085;"}}, {"KalmitorSans"}},
      {"both", 0, {{"F0", "&#1046;"}, {"F4", "&#8364;"}, {"ArialL2", "&#8364;"}}, {"KalmitorSans", "KalmitorMono"}},
  };
  for (const Case& c : cases) {
    WorkDir wd;
    oo_texts_set_lang(c.lang);
    const std::string pdf = write_blocks(c.blocks);
    EXPECT_EQ(unicode_fonts_listed(), c.embedded) << c.what;
    // Without them the document is numbered as before (with the twelve
    // standard text fonts in WinAnsiEncoding); each adds its five objects.
    const int objects = std::stoi(pdf.substr(pdf.rfind("/Size ") + 6));
    const int plain = c.lang == 7 ? 61 : 57;
    EXPECT_EQ(objects, plain + 5 * static_cast<int>(c.embedded.size())) << c.what;
  }
}

// The inflated bytes of a /FlateDecode stream object.
std::string inflated_stream(const std::string& pdf, int object) {
  const std::string head = "\r" + std::to_string(object) + " 0 obj\r";
  std::size_t at = pdf.find(head);
  if (at == std::string::npos) return "";
  std::smatch m;
  const std::string rest = pdf.substr(at + head.size(), 200);
  if (!std::regex_search(rest, m, std::regex("^<</Length ([0-9]+)/Filter/FlateDecode[^>]*>>\rstream\r\n"))) return "";
  const std::string z = pdf.substr(at + head.size() + static_cast<std::size_t>(m.length(0)), std::stoul(m[1]));
  std::string out(4 << 20, '\0');
  uLongf n = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(z.data()), z.size()) != Z_OK)
    return "";
  out.resize(n);
  return out;
}

// The embedded font of each face holds the glyphs drawn, under their own Ids,
// and nothing else: fontTools reads it with its checksums verified, every
// other glyph empty.  It is a small part of the whole font.
TEST_F(UnicodeFonts, TheSubsetHoldsTheGlyphsDrawn) {
  WorkDir wd;
  const std::string text = stored(u8s(u8"Peña Crème Œuvre Иван ¿€?"), 0);
  const std::string pdf = write_blocks({{"ArialL2", text}, {"CourierNewL2", "&#1046;"}});
  std::set<int> drawn;
  for (unsigned c : {0xF1u, 0xE8u, 0x152u, 0x418u, 0x432u, 0x430u, 0x43Du, 0xBFu, 0x20ACu})
    drawn.insert(pdf_unicode_glyph(PdfUnicodeFace::sans, c));
  ASSERT_EQ(drawn.size(), 9u);

  std::smatch m;
  ASSERT_TRUE(std::regex_search(pdf, m, std::regex("/FontName/[A-Z]{6}\\+KalmitorSans/[^>]*/FontFile2 ([0-9]+) 0 R")));
  const std::string font = inflated_stream(pdf, std::stoi(m[1]));
  ASSERT_FALSE(font.empty());
  EXPECT_LT(font.size(), 40000u);  // the whole font's glyphs alone take over 200 kB
  {
    FILE* f = std::fopen("sans.ttf", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(font.data(), 1, font.size(), f);
    std::fclose(f);
  }
  const std::string script =
      "from fontTools.ttLib import TTFont\n"
      "f = TTFont('sans.ttf', checkChecksums=2)\n"
      "g = f['glyf']\n"
      "order = f.getGlyphOrder()\n"
      "print(f['maxp'].numGlyphs, f['head'].indexToLocFormat)\n"
      "print(' '.join(str(i) for i, n in enumerate(order) if g[n].numberOfContours != 0))\n";
  const kaltest::CmdResult r = kaltest::run(std::string(KAL_FONT_PYTHON) + " -c " + kaltest::shell_quote(script));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> lines = kaltest::lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  std::string want = "0";
  for (int g : drawn) want += " " + std::to_string(g);
  EXPECT_EQ(lines[1], want);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), " 1");
  EXPECT_GT(std::stoi(lines[0]), *drawn.rbegin());

  // The mono face, drawn only for Ж, holds that one.
  ASSERT_TRUE(std::regex_search(pdf, m, std::regex("/FontName/[A-Z]{6}\\+KalmitorMono/[^>]*/FontFile2 ([0-9]+) 0 R")));
  EXPECT_FALSE(inflated_stream(pdf, std::stoi(m[1])).empty());
  const std::string both = u8s(u8"Peña Crème Œuvre Иван ¿€? Ж");
  EXPECT_EQ(pdftotext(), both);
}

// Glyph Ids whose bytes are a line end, a parenthesis or a backslash in the
// strings of a page: escaped, so that the glyph drawn and read back is the
// one meant.
TEST_F(UnicodeFonts, GlyphIdsOfAnyByteReadBack) {
  std::string text, want;
  std::set<int> low;
  for (unsigned c = 0xA0; c < 0x530 && low.size() < 5; ++c) {
    const int g = pdf_unicode_glyph(PdfUnicodeFace::sans, c);
    const int b = g & 0xFF;
    if (g == 0 || unicode_to_win1250(c) >= 0 || unicode_to_win1252(c) >= 0) continue;
    if ((b == '\r' || b == '\n' || b == '(' || b == ')' || b == '\\') && low.insert(b).second) {
      text += "&#" + std::to_string(c) + ";";
      char bytes[4];
      want.append(bytes, utf8_encode(c, bytes));
    }
  }
  ASSERT_EQ(low.size(), 5u);
  WorkDir wd;
  for (const char* font : {"ArialL2", "F4"}) {
    write_blocks({{font, text}});
    EXPECT_EQ(pdftotext(), want) << font;
  }
}

// A fixed-pitch text keeps its columns whatever letters it holds: a figure
// after a name with letters of the Unicode font stands where it stands after
// plain ones.
TEST_F(UnicodeFonts, FixedPitchColumnsStayInPlace) {
  WorkDir wd;
  const std::string page = "Munoz OEuvr Ivan  12,50\n" + stored(u8s(u8"Muñoz Œuvre Иван  12,50"), 0) + "\n" +
                           stored(u8s(u8"Łódź €uros ¿Qué?  12,50"), 0);
  std::vector<PageFn> pages = {[&] { pdfContentsAppendText(actPdfContents, page.c_str(), 0, 0, "CourierNewL2", 10); }};
  ASSERT_EQ(kaltest::write_document("t.pdf", pages), 0);
  const std::string boxes = kaltest::run("pdftotext -bbox -enc UTF-8 t.pdf -", false).out;
  std::vector<double> x;
  const std::regex figure("<word xMin=\"([0-9.]+)\"[^>]*>12,50</word>");
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), figure); it != std::sregex_iterator(); ++it)
    x.push_back(std::stod((*it)[1]));
  ASSERT_EQ(x.size(), 3u);
  EXPECT_NEAR(x[1], x[0], 0.01);
  EXPECT_NEAR(x[2], x[0], 0.01);
}

}  // namespace

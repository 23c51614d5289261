// The PDF writer and page content, checked byte by byte where the layout is
// fixed and with real readers (qpdf, pdftotext, pdffonts, pdfimages) for the
// files as a whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <regex>
#include <string>
#include <vector>

#include "lib/codepage.hpp"
#include "pdf/pdf_reply.hpp"
#include "pdf/pdfpage.hpp"
#include "server/serv.hpp"
#include "pdf/topdf.hpp"
#include "pdf/unicode_font.hpp"
#include "server/oo_texts.hpp"
#include "tests/pdf_testutil.hpp"

using kaltest::PdfSwitches;
using kaltest::WorkDir;
using PageFn = std::function<void()>;

namespace {

std::string u8s(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

// The two bytes that show a character by its glyph in a Unicode font, as a
// string of the page holds them.
std::string glyph(unsigned code, PdfUnicodeFace face = PdfUnicodeFace::sans) {
  const int g = pdf_unicode_glyph(face, code);
  EXPECT_NE(g, 0) << "no glyph for " << code;
  std::string out;
  for (const char c : {static_cast<char>(g >> 8), static_cast<char>(g & 0xFF)}) {
    if (c == '\\' || c == '(' || c == ')') out += '\\';
    out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out;
}

// The cross-reference table of a file, read the way a reader finds it.
struct Xref {
  long startxref = -1;
  int size = -1;
  std::vector<long> offsets;  // by object number; [0] unused
  int root = -1;
  std::string error;
};

Xref read_xref(const std::string& pdf) {
  Xref x;
  std::size_t s = pdf.rfind("startxref\r");
  if (s == std::string::npos) {
    x.error = "no startxref";
    return x;
  }
  x.startxref = std::strtol(pdf.c_str() + s + 10, nullptr, 10);
  if (pdf.compare(static_cast<std::size_t>(x.startxref), 5, "xref\r") != 0) {
    x.error = "startxref does not point at xref";
    return x;
  }
  const char* p = pdf.c_str() + x.startxref + 5;
  char* end;
  long first = std::strtol(p, &end, 10);
  x.size = static_cast<int>(std::strtol(end, &end, 10));
  if (first != 0 || *end != '\r') {
    x.error = "bad subsection header";
    return x;
  }
  const char* entries = end + 1;
  if (std::string(entries, 20) != "0000000000 65535 f \r") x.error = "bad free entry";
  x.offsets.assign(static_cast<std::size_t>(x.size), 0);
  for (int k = 1; k < x.size; ++k) {
    std::string e(entries + 20 * k, 20);
    if (!std::regex_match(e, std::regex("[0-9]{10} 00000 n \r"))) x.error = "bad entry " + std::to_string(k);
    x.offsets[static_cast<std::size_t>(k)] = std::strtol(e.c_str(), nullptr, 10);
  }
  std::smatch m;
  std::string tail = pdf.substr(static_cast<std::size_t>(x.startxref));
  if (std::regex_search(tail, m, std::regex("/Root ([0-9]+) 0 R\r"))) x.root = std::stoi(m[1]);
  return x;
}

// The text of object k from its offset up to its "endobj".
std::string object_text(const std::string& pdf, const Xref& x, int k) {
  std::size_t off = static_cast<std::size_t>(x.offsets[static_cast<std::size_t>(k)]);
  std::size_t end = pdf.find("endobj\r", off);
  return pdf.substr(off, end == std::string::npos ? std::string::npos : end + 7 - off);
}

std::string write_and_read(const std::vector<std::string>& pages, const char* name = "doc.pdf") {
  EXPECT_EQ(toPdf(name, pages), 0);
  return kaltest::read_bytes(name);
}

}  // namespace

// --- page content --------------------------------------------------------------

class PdfPage : public PdfSwitches {};

TEST_F(PdfPage, PageFromText) {
  makePdfContents("");
  EXPECT_EQ(actPdfContents,
            "q 70 0 0 35 405 717 cm /Im0 Do Q\r"
            "BT\r10 TL\r50 812 Td\r /CourierNewL2 10 Tf\rT* () Tj\rET\r");
  makePdfContents("ab\ncd");
  EXPECT_EQ(actPdfContents,
            "q 70 0 0 35 405 717 cm /Im0 Do Q\r"
            "BT\r10 TL\r50 812 Td\r /CourierNewL2 10 Tf\rT* (ab) Tj\rT* (cd) Tj\rET\r");
  pdf_use_img_logo = 0;
  makePdfContents("x");
  EXPECT_EQ(actPdfContents, "BT\r10 TL\r50 812 Td\r /CourierNewL2 10 Tf\rT* (x) Tj\rET\r");
}

// A page of text lines ends before the page's right edge (5 points to
// spare from x 50 on 595): a line of up to 90 characters at 10 points, of up
// to 100 at 9 and 112 at 8, every line of the page at the same size; a line
// longer than that continues on the next line, after its last blank that
// fits or, without one, after its last character that fits.
TEST_F(PdfPage, TextPageLinesFitThePage) {
  pdf_use_img_logo = 0;
  const std::string x90(90, 'x'), x97(97, 'x'), x112(112, 'x');
  const struct {
    std::string text;
    const char* size;
    std::string shown;  // what the block shows after its font
  } cases[] = {
      {x90 + "\nab", "10", "T* (" + x90 + ") Tj\rT* (ab) Tj\r"},
      {"ab\n" + x97, "9", "T* (ab) Tj\rT* (" + x97 + ") Tj\r"},
      {x112, "8", "T* (" + x112 + ") Tj\r"},
      {"   " + std::string(60, 'a') + " " + std::string(60, 'b'), "8",
       "T* (   " + std::string(60, 'a') + ") Tj\rT* (" + std::string(60, 'b') + ") Tj\r"},
      {std::string(150, 'c'), "8", "T* (" + std::string(112, 'c') + ") Tj\rT* (" + std::string(38, 'c') + ") Tj\r"},
      // A letter of several bytes (here a reference, drawn by the Unicode
      // font) is never split.
      {std::string(112, 'd') + "&#241;", "8", "T* (" + std::string(112, 'd') + ") Tj\rT* () Tj\r /"},
  };
  for (const auto& c : cases) {
    makePdfContents(c.text.c_str());
    const std::string head = std::string("BT\r10 TL\r50 812 Td\r /CourierNewL2 ") + c.size + " Tf\r";
    EXPECT_EQ(actPdfContents.substr(0, head.size()), head) << c.text;
    EXPECT_EQ(actPdfContents.substr(head.size(), c.shown.size()), c.shown) << c.text;
  }
}

// The logo (405 to 475 across, 717 to 752 up) stands beside the page's
// sixth to tenth lines: a line there that runs into it but fits the page
// goes below it whole, so that a heading keeps its captions in their
// columns; a line wider than the page is broken there, its pieces ending 5
// points before the logo.  The lines above and below it run to the page's
// edge.
TEST_F(PdfPage, TextPageLinesEndBeforeTheLogo) {
  std::string shown;
  const auto line = [&](char c, int n) { shown += "T* (" + std::string(n, c) + ") Tj\r"; };
  const auto page = [](int size) {
    return "q 70 0 0 35 405 717 cm /Im0 Do Q\rBT\r10 TL\r50 812 Td\r /CourierNewL2 " + std::to_string(size) + " Tf\r";
  };

  std::string text;
  for (int n = 0; n < 12; ++n) text += std::string(80, static_cast<char>('a' + n)) + "\n";
  makePdfContents(text.c_str());
  ASSERT_EQ(actPdfContents.substr(0, page(10).size()), page(10));
  for (char c : {'a', 'b', 'c', 'd', 'e'}) line(c, 80);
  // Lines 6 to 10 stay empty beside the logo.
  for (int n = 0; n < 5; ++n) line(' ', 0);
  for (char c : {'f', 'g', 'h', 'i', 'j', 'k', 'l'}) line(c, 80);
  EXPECT_EQ(actPdfContents.substr(page(10).size(), shown.size()), shown);

  // 150 letters at 8 points, 72 of them before the logo; the next line
  // fits the page, and goes below the logo.
  text.clear();
  for (int n = 0; n < 5; ++n) text += std::string(10, static_cast<char>('a' + n)) + "\n";
  text += std::string(150, 'f') + "\n" + std::string(80, 'g');
  makePdfContents(text.c_str());
  ASSERT_EQ(actPdfContents.substr(0, page(8).size()), page(8));
  shown.clear();
  for (char c : {'a', 'b', 'c', 'd', 'e'}) line(c, 10);
  line('f', 72);
  line('f', 72);
  line('f', 6);
  line(' ', 0);
  line(' ', 0);
  line('g', 80);
  EXPECT_EQ(actPdfContents.substr(page(8).size(), shown.size()), shown);
}

// The strings a text block shows, by UI language and font: escapes,
// character references, the code page of the font (Latin-2 in the embedded
// fonts, Windows-1250 in the standard ones) and the Cyrylica font.
TEST_F(PdfPage, TextBlockStrings) {
  struct Case {
    int lang;
    const char* font;
    std::string text;
    std::string shown;  // what follows the first font operator
  } cases[] = {
      {0, "F4", "a\\b(c)", "T* (a\\\\b\\(c\\)) Tj\r"},
      {0, "F4", "&#8222;x&#8221; &#169; &#8211; &amp;", "T* (\"x\" c - &amp;) Tj\r"},
      // The Polish letters whose codes differ in Latin-2, in every UI.
      {0, "ArialL2", "\xB9\x9C\x9F\xA5\x8C\x8F\xEA\xF3", "T* (\xB1\xB6\xBC\xA1\xA6\xAC\xEA\xF3) Tj\r"},
      {1, "CourierNewL2", "\xB9\x9C\x9F\xA5\x8C\x8F\xEA\xF3", "T* (\xB1\xB6\xBC\xA1\xA6\xAC\xEA\xF3) Tj\r"},
      {7, "ArialL2", "\xB9\x9C\x9F\xA5\x8C\x8F\xEA\xF3", "T* (\xB1\xB6\xBC\xA1\xA6\xAC\xEA\xF3) Tj\r"},
      // The Czech ones, and a Polish ą in the Czech UI.
      {3, "ArialL2", "\xB9\x9A\x9D\x9E\x8A\x8D\x8E\xE8", "T* (\xB1\xB9\xBB\xBE\xA9\xAB\xAE\xE8) Tj\r"},
      // Signs Latin-2 lacks are drawn by the Unicode font; the Windows
      // quotes stay, and a byte Windows-1250 leaves free is a '?'.
      {0, "ArialL2", "\x84x\x94 \xA9\xAB\xBB\x80\xB1\x81",
       "T* (\x84x\x94 ) Tj\r /UnicodeSans 10 Tf\r (" + glyph(0xA9) + glyph(0xAB) + glyph(0xBB) + glyph(0x20AC) +
           glyph(0xB1) + ") Tj\r /ArialL2 10 Tf\r (?) Tj\r"},
      // The standard fonts draw Windows-1250 as it is.
      {0, "F4", "\xB9\x9C\x9F\xA5\x8C\x8F\xB3\xBF", "T* (\xB9\x9C\x9F\xA5\x8C\x8F\xB3\xBF) Tj\r"},
      {4, "F4", "\xA3\xCA\xE9\xE7\x81", "T* (\xA3\xCA\xE9\xE7?) Tj\r"},
      // The Spanish texts' º and ñ (UTF-8 in its UI): the standard fonts keep
      // them at 0x81 and 0x83, the fixed-pitch Latin-2 font hands them to
      // the fixed-pitch Unicode font; the byte 0xBA is the data's ş in every
      // UI, 0xF1 its ń.
      {6, "F4", "n.\xC2\xBA a\xC3\xB1o \xF1\xBA", "T* (n.\x81 a\x83o \xF1\xBA) Tj\r"},
      {6, "CourierNewL2", "n.\xC2\xBA a\xC3\xB1o \xF1\xBA",
       "T* (n.) Tj\r /UnicodeMono 10 Tf\r (" + glyph(0xBA, PdfUnicodeFace::mono) +
           ") Tj\r /CourierNewL2 10 Tf\r ( a) Tj\r /UnicodeMono 10 Tf\r (" + glyph(0xF1, PdfUnicodeFace::mono) +
           ") Tj\r /CourierNewL2 10 Tf\r (o \xF1\xBA) Tj\r"},
      {0, "F4", "\xBA", "T* (\xBA) Tj\r"},
      {0, "F4", "a\nb\n", "T* (a) Tj\rT* (b) Tj\rT* () Tj\r"},
      // Russian UI: the font follows the kind of letter, on the same line;
      // В is code 0x5C and needs its backslash, х is 0xD4.
      {7, "F4", "ab " + u8s(u8"Вх") + "\ncd",
       "T* (ab ) Tj\r /Cyrylica 10 Tf\r (\\\\\xD4) Tj\rT* () Tj\r /F4 10 Tf\r (cd) Tj\r"},
      // In the other UIs those bytes are the Windows-1250 letters they are
      // there (a Cyrillic letter of their data is a character reference).
      {2, "F4", "ab " + u8s(u8"Вх"), "T* (ab \xD0\x92\xD1\x85) Tj\r"},
      // A lone UTF-8 lead byte or a letter outside the alphabet is not
      // Cyrillic: its bytes go out one by one.
      {7, "F4", u8s(u8"Ѕ"), "T* (\xD0\x85) Tj\r"},
      // Letters Windows-1250 lacks, kept as character references: the
      // standard fonts hand them to their WinAnsi companion, on the same
      // line; ñ keeps its own code; the Latin-2 fonts hand them to the
      // Unicode font, with a Cyrillic letter outside the Russian UI; only a
      // character no font holds is a '?'.  References of ASCII are text.
      {4, "F4", "Cr&#232;me (&#339;)\n&#232;",
       "T* (Cr) Tj\r /F4W 10 Tf\r (\xE8) Tj\r /F4 10 Tf\r (me \\() Tj\r /F4W 10 Tf\r (\x9C) Tj\r"
       " /F4 10 Tf\r (\\)) Tj\rT* () Tj\r /F4W 10 Tf\r (\xE8) Tj\r"},
      {6, "F4", "Pe&#241;a &#191;", "T* (Pe\x83" "a ) Tj\r /F4W 10 Tf\r (\xBF) Tj\r"},
      {5, "ArialL2", "Citt&#224; &#339; &#1078; &#128512; &#60;",
       "T* (Citt) Tj\r /UnicodeSans 10 Tf\r (" + glyph(0xE0) + ") Tj\r /ArialL2 10 Tf\r ( ) Tj\r /UnicodeSans 10 Tf\r (" +
           glyph(0x153) + ") Tj\r /ArialL2 10 Tf\r ( ) Tj\r /UnicodeSans 10 Tf\r (" + glyph(0x436) +
           ") Tj\r /ArialL2 10 Tf\r ( ? &#60;) Tj\r"},
      {0, "F4", "a&#1048;&#1074;", "T* (a) Tj\r /UnicodeSans 10 Tf\r (" + glyph(0x418) + glyph(0x432) + ") Tj\r"},
      {0, "F0", "a&#1048;", "T* (a) Tj\r /UnicodeMono 10 Tf\r (" + glyph(0x418, PdfUnicodeFace::mono) + ") Tj\r"},
      {0, "F8", "&#232;", "T* (e) Tj\r"},
      // In the Russian UI a Cyrillic letter kept as a reference is drawn in
      // Cyrylica like one kept as UTF-8.
      {7, "F4", "a&#1078;", "T* (a) Tj\r /Cyrylica 10 Tf\r (\x80) Tj\r"},
  };
  for (const auto& c : cases) {
    oo_texts_set_lang(c.lang);
    std::string buf;
    pdfContentsAppendText(buf, c.text.c_str(), 10, 20, c.font, 10);
    std::string head = std::string("BT\r12 TL\r60 792 Td\r /") + c.font + " 10 Tf\r";
    ASSERT_EQ(buf.substr(0, head.size()), head) << c.text;
    EXPECT_EQ(buf.substr(head.size()), c.shown + "ET\r") << "lang " << c.lang << " " << c.font << ": " << c.text;
  }
  // A Russian text that begins with a Cyrillic letter starts in Cyrylica.
  oo_texts_set_lang(7);
  std::string buf;
  pdfContentsAppendText(buf, (u8s(u8"Я") + "a").c_str(), 0, 0, "ArialL2", 12);
  EXPECT_EQ(buf, "BT\r14 TL\r50 812 Td\r /Cyrylica 12 Tf\rT* (\x79) Tj\r /ArialL2 12 Tf\r (a) Tj\rET\r");
  // One that begins with a letter of the Unicode font starts in it.
  oo_texts_set_lang(0);
  buf.clear();
  pdfContentsAppendText(buf, "&#241;a", 0, 0, "CourierNewL2", 12);
  EXPECT_EQ(buf, "BT\r14 TL\r50 812 Td\r /UnicodeMono 12 Tf\rT* (" + glyph(0xF1, PdfUnicodeFace::mono) +
                     ") Tj\r /CourierNewL2 12 Tf\r (a) Tj\rET\r");
}

TEST_F(PdfPage, PlacementOperators) {
  std::string buf;
  pdfContentsAppendTextCenter(buf, "0123456789", 10, 0, "F0", 12, 170);
  EXPECT_NE(buf.find("115 812 Td\r"), std::string::npos) << buf;  // 30 + 65 + 20

  buf.clear();
  addRectangle(buf, 10, 20, 100, 0);
  addFont(buf, "F1", 9);
  textPositon(buf, -3, 4);
  setTextLeading(buf, 11);
  EXPECT_EQ(buf, "60 792 100 0 re\r /F1 9 Tf\r-3 4 Td\r11 TL\r");

  initActPdfContents();
  pdf_append_img(7, 10, 20, 1, 40);
  pdf_append_img_scale(1, 10, 20, 30, 40, 0.5f, 0);
  pdf_append_img_logo(100);
  EXPECT_EQ(actPdfContents,
            "q 1 0 0 40 584 782 cm /Im7 Do Q\r"
            "q 30.000000 0.500000 0.000000 40.000000 555.000000 782.000000 cm /Im1 Do Q\r"
            "q 70 0 0 35 405 617 cm /Im0 Do Q\r");
  // The small label page of the repair printouts.
  mediaBox = mediaBox32x25;
  initActPdfContents();
  pdf_append_img(8, 0, 0, 1, 48);
  EXPECT_EQ(actPdfContents, "q 1 0 0 48 119 25 cm /Im8 Do Q\r");
}

TEST_F(PdfPage, TextWidthAndWrapping) {
  EXPECT_EQ(pdf_text_width("Zażółć gęślą jaźń"), pdf_text_width("Zazolc gesla jazn"));
  EXPECT_EQ(pdf_text_width("\x85"), 1000);  // a byte above 127 has its own width
  EXPECT_EQ(pdf_text_width("\xE9"), 556);
  EXPECT_EQ(pdf_text_width("W"), 944);
  EXPECT_EQ(pdf_text_width(""), 0);
  // A letter kept as its reference is as wide as its byte, or as the glyph
  // that draws it where the Latin-2 fonts lack it; a character no font has
  // as its look-alike.
  EXPECT_EQ(pdf_text_width("&#233;"), pdf_text_width("\xE9"));
  EXPECT_EQ(pdf_text_width("Cr&#232;me"), pdf_text_width("Creme"));
  const auto sans = [](unsigned code) {
    return pdf_unicode_width(PdfUnicodeFace::sans, pdf_unicode_glyph(PdfUnicodeFace::sans, code));
  };
  EXPECT_EQ(pdf_text_width("&#339;&#1046;\xA9"), sans(0x153) + sans(0x416) + sans(0xA9));
  EXPECT_GT(sans(0x416), pdf_text_width("?"));
  EXPECT_EQ(pdf_text_width("&#128512;"), pdf_text_width("?"));
  EXPECT_EQ(pdf_text_width("&#60;"), pdf_text_width("&") + pdf_text_width("#60;"));

  struct Case {
    const char* text;
    int max_width, max_lines;
    std::string shown;
  } cases[] = {
      // 'a' is 556 wide: one, two, three letters measure 5, 11, 16 tenths.
      {"aaaaa", 12, 3, "T* (aa) Tj\rT* (aa) Tj\rT* (a) Tj\r"},
      {"aaaaa", 12, 2, "T* (aa) Tj\rT* (aa) Tj\r"},
      {"aaaaa", 12, 1, "T* (aa) Tj\r"},
      {"aaaaa", 100, 1, "T* (aaaaa) Tj\r"},
      // A line end of the text is kept but does not start a new measure.
      {"a\naa", 12, 3, "T* (a) Tj\rT* () Tj\rT* (aa) Tj\r"},
  };
  for (const auto& c : cases) {
    std::string buf;
    pdfContentsAppendTextDivide(buf, c.text, 0, 0, "F4", 10, c.max_width, c.max_lines);
    std::string head = "BT\r12 TL\r50 812 Td\r /F4 10 Tf\r";
    EXPECT_EQ(buf, head + c.shown + "ET\r") << c.text << " " << c.max_width << "/" << c.max_lines;
  }
  // A letter of several bytes is never split by a line break.
  std::string buf;
  pdfContentsAppendTextDivide(buf, "a&#232;a&#232;a", 0, 0, "CourierNewL2", 10, 12, 3);
  const std::string e = " /UnicodeMono 10 Tf\r (" + glyph(0xE8, PdfUnicodeFace::mono) + ") Tj\r";
  EXPECT_EQ(buf, "BT\r12 TL\r50 812 Td\r /CourierNewL2 10 Tf\rT* (a) Tj\r" + e + "T* () Tj\r /CourierNewL2 10 Tf\r (a) Tj\r" +
                     e + "T* () Tj\r /CourierNewL2 10 Tf\r (a) Tj\rET\r");
  // Centred by characters, not bytes: five letters at size 12 in 170 points.
  buf.clear();
  pdfContentsAppendTextCenter(buf, "Cr&#232;me", 10, 0, "CourierNewL2", 12, 170);
  EXPECT_EQ(buf.rfind("BT\r14 TL\r" + std::to_string(PDF.margin + 10 + (170 - 30) / 2 + 20) + " ", 0), 0u) << buf;
}

// A text broken within a width: at blanks, its own line ends kept, a word
// wider than the width broken between its letters (a letter kept as its
// reference is never split), and no line wider than the width.
TEST_F(PdfPage, TextWrappedWithinAWidth) {
  struct Case {
    const char* text;
    int width;  // points at size 10; 'a' is 5.56 wide, a blank 2.78
    const char* want;
  } cases[] = {
      {"aa aa aa", 30, "aa aa\naa"},
      {"aa\naa aa", 30, "aa\naa aa"},
      {"aaaaaaaa", 12, "aa\naa\naa\naa"},
      {"a aaaaa a", 20, "a\naaa\naa\na"},
      {"a&#232;a&#232;a", 12, "a&#232;\na&#232;\na"},
      {"", 30, ""},
      {"aaa", 1, "a\na\na"},
  };
  for (const Case& c : cases) {
    const std::string got = pdf_text_wrapped_within(c.text, 10, c.width);
    EXPECT_EQ(got, c.want) << c.text << " in " << c.width;
    for (const std::string& line : kaltest::lines_of(got))
      if (line.size() > 1) {
        EXPECT_LE(pdf_text_width(line.c_str()) * 10, c.width * 1000) << line;
      }
  }
}

// Lines are wrapped by the width of the glyphs that draw their letters: a
// column is a letter of the fixed-pitch font (KalmitorMono draws the
// letters CourierNewL2 lacks, as wide), half the size in a proportional
// one; a letter counts once whether kept as a byte, as UTF-8 or as its
// reference.
TEST_F(PdfPage, WrappedByTheWidthOfTheFontsThatDrawTheLetters) {
  const std::string olga = "&#1054;&#1083;&#1100;&#1075;&#1072; &#1055;&#1077;&#1090;&#1088;&#1086;&#1074;&#1072;";
  const std::string olga_utf8 = "\xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0 "
                                "\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB0";
  const auto broken = [](std::string t) { return t.replace(t.find(' '), 1, "\n"); };
  struct Case {
    const char* what;
    int lang;
    const char* font;
    std::string text;
    int first, next;
    bool keep_lf;
    std::string wrapped;
  } cases[] = {
      {"Cyrillic kept as references, 13 letters", 0, "CourierNewL2", olga, 13, 13, false, olga},
      {"", 0, "CourierNewL2", olga, 12, 12, false, broken(olga)},
      {"", 0, "CourierNewL2", "Zg&#322;asza: " + olga, 22, 22, false, "Zg&#322;asza: " + olga},
      {"Cyrillic of the Russian UI in Cyrylica", 7, "CourierNewL2", olga_utf8, 13, 13, false, olga_utf8},
      {"", 7, "CourierNewL2", olga_utf8, 8, 8, false, broken(olga_utf8)},
      {"the same in the proportional font", 0, "ArialL2", olga, 18, 18, false, olga},
      {"", 7, "ArialL2", olga_utf8, 18, 18, false, olga_utf8},
      {"", 0, "ArialL2", olga, 10, 10, false, broken(olga)},
      // 'a' and 'b' are 556 wide, a blank 278: "aaaa bbbb" takes 4726.
      {"Arial's own widths", 0, "ArialL2", "aaaa bbbb", 10, 10, false, "aaaa bbbb"},
      {"", 0, "ArialL2", "aaaa bbbb", 9, 9, false, "aaaa\nbbbb"},
      {"the first line and the others", 0, "CourierNewL2", "aa bb cc dd", 2, 5, false, "aa\nbb cc\ndd"},
      {"a word wider than a line", 0, "CourierNewL2", "aaaaaaaaaa bb cc", 2, 5, false, "aaaaaaaaaa\nbb cc"},
      {"line ends become blanks", 0, "CourierNewL2", "aa\naa aa", 5, 5, false, "aa aa\naa"},
      {"or stay", 0, "CourierNewL2", "aa\naa aa", 5, 5, true, "aa\naa aa"},
      {"a tab ends a line", 0, "CourierNewL2", "aa\tbb", 2, 2, true, "aa\nbb"},
  };
  for (const Case& c : cases) {
    oo_texts_set_lang(c.lang);
    EXPECT_EQ(pdf_text_divided(c.text, c.first, c.next, c.font, c.keep_lf), c.wrapped) << c.what << " " << c.text;
  }
  oo_texts_set_lang(0);
}

// --- the document ----------------------------------------------------------------

class PdfDocument : public PdfSwitches {};

// Both Latin-2 fonts, logo, barcode images, Polish UI, two pages.
TEST_F(PdfDocument, UsualDocumentLayout) {
  WorkDir wd;
  std::string pdf = write_and_read({"page one", "page two"});
  EXPECT_EQ(pdf.substr(0, 27), "%PDF-1.2\r%/235/244/255/224\r");
  ASSERT_GE(pdf.size(), 5u);
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "\r%%EOF");

  Xref x = read_xref(pdf);
  ASSERT_EQ(x.error, "");
  EXPECT_EQ(x.size, 59);
  EXPECT_EQ(x.root, 58);
  EXPECT_NE(pdf.find("/Size 59\r>>\rstartxref\r" + std::to_string(x.startxref) + "\r%%EOF"),
            std::string::npos);
  for (int k = 1; k < x.size; ++k)
    EXPECT_EQ(pdf.compare(static_cast<std::size_t>(x.offsets[k]), std::to_string(k).size() + 7,
                          std::to_string(k) + " 0 obj\r"),
              0)
        << "object " << k;

  std::map<int, std::string> expect = {
      {1, "/Title (KALMITOR - program do obslugi serwisu, napraw)\r"},
      {2, "/BaseFont /Courier\r/Name /F0\r/Encoding <</Type /Encoding /BaseEncoding /WinAnsiEncoding\r"
          "/Differences [129 /ordmasculine 131 /ntilde 136 /Ntilde 140 /Sacute /Tcaron 143 /Zacute 156 /sacute /tcaron 159 /zacute "},
      {10, "/BaseFont /Symbol\r/Name /F8\r/Encoding /WinAnsiEncoding\r"},
      {15, "/BaseFont /ZapfDingbats\r/Name /F13\r"},
      {16, "/Length1 "},
      {17, "/FontName/CourierNewL2\r/ItalicAngle 0\r/StemV 75\r/XHeight 423\r/FontFile  16 0 R\r"},
      {18, "/Widths[250 250 250 250 250 600 600 250 600 250 600 600 600 250 600 250 250"},
      {19, "/Length1 "},
      {20, "/FontFile  19 0 R\r/FontName /ArialL2\r"},
      {21, "/Widths[250 250 250 250 250 333 333 250 333 250 333 333 333 250 278 250 250"},
      {22, "/Name /Im0\r/Width 140\r/Height 70\r/BitsPerComponent 8\r/ColorSpace /DeviceRGB\r"
           "/Length 23 0 R \r/Filter /DCTDecode\r>>\rstream\r\n\xFF\xD8"},
      {24, "/Name /Im1\r/Width 8\r/Height 50\r"},
      {26, "/Name /Im2\r/Width 28\r/Height 50\r"},
      {34, "/Name /Im6\r/Width 8\r/Height 50\r"},
      {36, "/Name /Im7\r/Width 1\r/Height 40\r"},
      {38, "/Name /Im8\r/Width 1\r/Height 48\r"},
      {40, "/F0 2 0 R\r"},
      {41, "<<\r/Length "},
      {43, "<<\r/Contents 41 0 R\r/MediaBox [0 0 595 842]\r/Parent 45 0 R\r/Resources 40 0 R\r"
           "/Type /Page\r>>\rendobj\r"},
      {44, "/Contents 42 0 R\r/MediaBox [0 0 595 842]\r/Parent 45 0 R\r"},
      {45, "<<\r/Count 2.0\r/Kids [43 0 R 44 0 R ]\r/Type /Pages\r>>\rendobj\r"},
      // The standard text fonts in WinAnsiEncoding follow the pages.
      {46, "<</Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding>>\rendobj\r"},
      {57, "<</Type /Font /Subtype /Type1 /BaseFont /Times-BoldItalic /Encoding /WinAnsiEncoding>>\rendobj\r"},
      {58, "<<\r/Pages 45 0 R\r/Type /Catalog\r>>\rendobj\r"},
  };
  for (const auto& [k, text] : expect)
    EXPECT_NE(object_text(pdf, x, k).find(text), std::string::npos) << "object " << k;
  EXPECT_NE(object_text(pdf, x, 40).find("<<\r/Font <<\r/F0W 46 0 R\r/F1W 47 0 R\r"), std::string::npos);
  EXPECT_NE(object_text(pdf, x, 40).find("/F12W 57 0 R\r/F0 2 0 R\r"), std::string::npos);
  EXPECT_NE(object_text(pdf, x, 40).find("/F13 15 0 R\r/CourierNewL2 18 0 R\r/ArialL2 21 0 R\r>>\r"
                                         "/ProcSet [/PDF /Text /ImageC]\r/XObject <<\r/Im0 22 0 R\r"
                                         "/Im1 24 0 R\r/Im2 26 0 R\r/Im3 28 0 R\r/Im4 30 0 R\r"
                                         "/Im5 32 0 R\r/Im6 34 0 R\r/Im7 36 0 R\r/Im8 38 0 R\r>>\r>>\r"),
            std::string::npos);

  // The length objects hold the bytes copied from each JPEG.
  std::string logo = kaltest::read_bytes("img/LOGO.JPG");
  EXPECT_EQ(object_text(pdf, x, 23), "23 0 obj\r" + std::to_string(logo.size()) + "\rendobj\r");
  EXPECT_NE(object_text(pdf, x, 22).find(logo + "\rendstream\rendobj\r"), std::string::npos);
  // Every pair image of the number 0 is "00".
  std::string pair00 = kaltest::read_bytes("img/barcode/00.jpg");
  for (int k : {26, 28, 30, 32}) EXPECT_NE(object_text(pdf, x, k).find(pair00), std::string::npos);

  // A content stream's length counts the page text, which ends with CR.
  std::string c41 = object_text(pdf, x, 41);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(c41, m, std::regex("/Length ([0-9]+)\r>>\rstream\r\n")));
  std::size_t len = std::stoul(m[1]);
  std::size_t data = c41.find("stream\r\n") + 8;
  EXPECT_EQ(c41.substr(data + len), "endstream\rendobj\r");
  EXPECT_EQ(c41[data + len - 1], '\r');

  EXPECT_EQ(kaltest::qpdf_problems("doc.pdf"), "");
  EXPECT_EQ(kaltest::poppler_problems("doc.pdf"), "");
}

// Which objects exist follows the switches; the numbers close up behind them.
TEST_F(PdfDocument, SwitchesShapeTheDocument) {
  struct Case {
    const char* name;
    int lang, courier, arial, logo, rfid, pages;
    int size;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"usual", 0, 1, 1, 1, 1, 2, 59, {"/ArialL2 21 0 R\r>>\r"}, {"/Cyrylica"}},
      {"russian", 7, 1, 1, 1, 1, 2, 63,
       {"/ArialL2 21 0 R\r/Cyrylica 25 0 R\r>>\r", "/BaseFont/EAAAAA+LinLibertine\r",
        "/Parent 49 0 R\r", "/ToUnicode 22 0 R\r"},
       {}},
      {"russian without Latin-2 fonts", 7, 0, 0, 1, 1, 1, 55, {"/F13 15 0 R\r/Cyrylica 19 0 R\r>>\r"},
       {"/CourierNewL2", "/ArialL2"}},
      {"no barcode images", 0, 1, 1, 1, 0, 2, 43,
       {"/XObject <<\r/Im0 22 0 R\r>>\r"}, {"/Im1", "/Im8"}},
      {"no images", 0, 1, 1, 0, 0, 1, 39, {"/ProcSet [/PDF /Text]\r"}, {"/XObject", "/Im0"}},
      {"no pages", 0, 1, 1, 1, 1, 0, 55, {"/Count 0.0\r/Kids []\r"}, {}},
      {"no embedded fonts", 0, 0, 0, 1, 1, 1, 51, {"/F13 15 0 R\r>>\r"}, {"/CourierNewL2 ", "FontDescriptor"}},
      {"Arial only", 0, 0, 1, 1, 1, 1, 54, {"/F13 15 0 R\r/ArialL2 18 0 R\r>>\r"}, {"/CourierNewL2 "}},
  };
  for (const auto& c : cases) {
    WorkDir wd;
    oo_texts_set_lang(c.lang);
    pdf_add_font_CourierNewL2 = c.courier;
    pdf_add_font_ArialL2 = c.arial;
    pdf_use_img_logo = c.logo;
    pdf_use_img_rfid = c.rfid;
    std::vector<std::string> pages(static_cast<std::size_t>(c.pages), "tekst");
    std::string pdf = write_and_read(pages);
    Xref x = read_xref(pdf);
    ASSERT_EQ(x.error, "") << c.name;
    EXPECT_EQ(x.size, c.size) << c.name;
    EXPECT_EQ(x.root, c.size - 1) << c.name;
    for (const auto& s : c.present) EXPECT_NE(pdf.find(s), std::string::npos) << c.name << ": " << s;
    // What is absent is absent from the resources and the objects (page
    // texts, left out here, always name CourierNewL2, which the server
    // always embeds).
    std::string objects = pdf;
    for (std::size_t bt; (bt = objects.find("BT\r")) != std::string::npos;) {
      const std::size_t et = objects.find("ET\r", bt);
      objects.erase(bt, et == std::string::npos ? std::string::npos : et + 3 - bt);
    }
    for (const auto& s : c.absent) EXPECT_EQ(objects.find(s), std::string::npos) << c.name << ": " << s;
    EXPECT_EQ(kaltest::qpdf_problems("doc.pdf"), "") << c.name;
    // A document without pages is no document to poppler.
    if (c.pages > 0) {
      EXPECT_EQ(kaltest::poppler_problems("doc.pdf"), "") << c.name;
    }
  }
}

// Far more pages and content than the old fixed tables held.
TEST_F(PdfDocument, LargeDocumentsStayWhole) {
  WorkDir wd;
  std::vector<std::string> pages;
  for (int i = 0; i < 300; ++i) pages.push_back("Strona " + std::to_string(i + 1));
  pages.push_back(std::string(1200000, 'x'));  // one page above a million bytes of operators
  std::string pdf = write_and_read(pages);
  Xref x = read_xref(pdf);
  ASSERT_EQ(x.error, "");
  EXPECT_EQ(x.size, 40 + 2 * 301 + 12 + 3);
  EXPECT_EQ(kaltest::qpdf_problems("doc.pdf"), "");
  auto info = kaltest::run("pdfinfo doc.pdf");
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages:\\s+301\n"))) << info.out;
  auto text = kaltest::run("pdftotext -f 300 -l 300 doc.pdf -");
  EXPECT_NE(text.out.find("Strona 300"), std::string::npos);
}

// A missing picture gives an empty image, and the document is still finished.
TEST_F(PdfDocument, MissingImagesLeaveEmptyImages) {
  WorkDir wd(false);
  testing::internal::CaptureStderr();
  std::string pdf = write_and_read({"bez obrazkow"});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("pdf_append_file(): Can't open file \"img\\LOGO.JPG\" to read binary !\n"),
            std::string::npos);
  EXPECT_NE(err.find("\"img\\barcode\\1a.jpg\""), std::string::npos);
  Xref x = read_xref(pdf);
  ASSERT_EQ(x.error, "");
  EXPECT_EQ(object_text(pdf, x, 23), "23 0 obj\r0\rendobj\r");
  EXPECT_NE(object_text(pdf, x, 22).find("stream\r\n\rendstream\r"), std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 5), "%%EOF");
}

TEST_F(PdfDocument, FileThatCannotBeWritten) {
  WorkDir wd;
  testing::internal::CaptureStderr();
  const char* pages[] = {"x"};
  EXPECT_EQ(toPdf("no-such-dir/out.pdf", pages, 1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "toPdf0(): Can't open file no-such-dir/out.pdf\n");
  EXPECT_FALSE(std::filesystem::exists("no-such-dir"));
}

// --- pdf_file: "wydruk.pdf" and the reply ----------------------------------------

class PdfFileReply : public PdfSwitches {};

TEST_F(PdfFileReply, FileAndReply) {
  WorkDir wd;
  const char* pages[] = {"Faktura nr 1", "Strona 2"};

  bin_file_flag = 0;
  EXPECT_EQ(pdf_file(nullptr, nullptr, pages, 2), 0);
  EXPECT_EQ(bin_file_flag, 1);
  std::string first = kaltest::read_bytes("wydruk.pdf");
  EXPECT_EQ(first.substr(0, 8), "%PDF-1.2");

  send_buf_len = 0;
  app(pdf_header());
  const std::string head(send_buf, static_cast<std::size_t>(send_buf_len));
  bin_file_flag = 0;
  EXPECT_EQ(pdf_file(send_buf, &send_buf_len, pages, 2), 0);
  EXPECT_EQ(bin_file_flag, 1);
  EXPECT_EQ(std::string(send_buf, static_cast<std::size_t>(send_buf_len)), head + kaltest::read_bytes("wydruk.pdf"));
  send_buf_len = 0;
  EXPECT_EQ(kaltest::read_bytes("wydruk.pdf"), first);  // the file stays

  std::string bytes;
  EXPECT_EQ(pdf_file_bytes(pages, 2, bytes), 0);
  EXPECT_EQ(bytes, first);
}

TEST_F(PdfFileReply, FailureLeavesTheReplyAsItWas) {
  WorkDir wd;
  std::filesystem::create_directory("wydruk.pdf");  // nothing can be written there
  const char* pages[] = {"Tekst strony"};
  send_buf_len = 0;
  app("head");
  bin_file_flag = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(pdf_file(send_buf, &send_buf_len, pages, 1), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERROR in toPdf(\"wydruk.pdf\",\"Tekst strony\");\n"), std::string::npos) << err;
  EXPECT_EQ(std::string(send_buf, static_cast<std::size_t>(send_buf_len)), "head");
  EXPECT_EQ(bin_file_flag, 1);
  send_buf_len = 0;
}

TEST(PdfPrint, PrintCommand) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(spawnv_print("wydruk.pdf"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "spawnv_print() pid=0\n");

  // The print command gets the file as one argument, with no shell between.
  WorkDir wd(false);
  {
    FILE* f = std::fopen("lp", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > printed\n", f);
    std::fclose(f);
    std::filesystem::permissions("lp", std::filesystem::perms::owner_all);
  }
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (wd.path() + ":" + old_path).c_str(), 1);
  testing::internal::CaptureStdout();
  int pid = spawnv_print1("my file; rm -rf x.pdf");
  std::string out = testing::internal::GetCapturedStdout();
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(out, "spawnv_print() pid=" + std::to_string(pid) + "\n");
  EXPECT_EQ(kaltest::read_bytes("printed"), "1|my file; rm -rf x.pdf|");
}

// --- what real readers make of it -------------------------------------------------

class PdfReaders : public PdfSwitches {};

// Every Polish letter, in the embedded fonts and in the standard ones and
// whatever the UI language, and the letters of the UI languages that the
// fonts hold, come back from the page as the same text.
TEST_F(PdfReaders, LatinLettersReadBackInEveryTextFont) {
  const std::u8string polish = u8"Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż (1) \\ [x]";
  const std::u8string czech = u8"Příliš žluťoučký kůň úpěl ďábelské ódy ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ";
  struct Case {
    int lang;
    const char* font;
    std::u8string utf8;
    const char* code_page = "CP1250";  // of the text handed to the page
  } cases[] = {
      {0, "CourierNewL2", polish},
      {0, "ArialL2", polish},
      {1, "ArialL2", polish},
      {7, "CourierNewL2", polish},
      {0, "F4", polish},
      {1, "F0", polish},
      {4, "F4", polish},
      {7, "F9", polish},
      {3, "CourierNewL2", czech},
      {3, "ArialL2", czech},
      {3, "F4", czech},
      {2, "F4", u8"Käufer Grüße Öl Übung"},
      {2, "ArialL2", u8"Käufer Grüße Öl Übung"},
      {4, "F5", u8"Quantité Reçu Rôle Été"},
      {6, "F4", u8"Reparación n.º Características Contraseña", "ISO-8859-1"},
  };
  for (const auto& c : cases) {
    WorkDir wd;
    oo_texts_set_lang(c.lang);
    std::string utf = u8s(c.utf8.c_str());
    auto conv = kaltest::run("printf '%s' " + kaltest::shell_quote(utf) + " | iconv -f UTF-8 -t " + c.code_page);
    ASSERT_EQ(conv.status, 0);
    // The Spanish texts reach a printout as tr() gives them: what
    // Windows-1250 lacks as UTF-8.
    std::string win = c.lang == 6 ? latin1_to_win(conv.out) : conv.out;
    std::vector<PageFn> pages = {[&] { pdfContentsAppendText(actPdfContents, win.c_str(), 0, 0, c.font, 12); }};
    ASSERT_EQ(kaltest::write_document("t.pdf", pages), 0);
    EXPECT_EQ(kaltest::qpdf_problems("t.pdf"), "");
    auto text = kaltest::run("pdftotext -enc UTF-8 t.pdf -");
    EXPECT_EQ(kaltest::trimmed(text.out), utf) << c.font << " lang " << c.lang;
  }
}

// The check of the printouts' words: figures drawn over each other, lines
// set into each other and a word past the page's right edge fail it; words
// side by side with a blank's room, lines a line step apart and a page's
// own full width pass.
TEST_F(PdfReaders, WordsClearFindsWordsOverEachOtherAndPastTheEdge) {
  struct Text {
    const char* text;
    int x, y;
  };
  struct Case {
    const char* what;
    std::vector<Text> texts;
    bool clear;
  } cases[] = {
      {"a distance and its cost overprinted", {{"123,45", 135, 100}, {"102,46 zl", 160, 100}}, false},
      {"the same in columns of their own", {{"123,45", 135, 100}, {"102,46 zl", 175, 100}}, true},
      {"two lines a line step apart", {{"Nowak", 10, 100}, {"Kowalski", 10, 112}}, true},
      {"two lines set into each other", {{"Nowak", 10, 100}, {"Kowalski", 10, 105}}, false},
      {"a word past the right edge", {{"Grodzisku Mazowieckim", 480, 100}}, false},
      {"a word past the left edge", {{"Grodzisku", -70, 100}}, false},
      {"words side by side", {{"Grodzisk", 10, 100}, {"Mazowiecki", 55, 100}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkDir wd;
    std::vector<PageFn> pages = {[&] {
      for (const Text& t : c.texts) pdfContentsAppendText(actPdfContents, t.text, t.x, t.y, "F4", 10);
    }};
    ASSERT_EQ(kaltest::write_document("t.pdf", pages), 0);
    EXPECT_EQ(static_cast<bool>(kaltest::words_clear("t.pdf")), c.clear);
  }
}

// The letters French, Italian and Spanish names hold, which the program keeps
// as character references, read back as typed with Polish letters beside
// them, whichever font draws the text and in whichever UI.
TEST_F(PdfReaders, WesternLettersReadBackFromEveryTextFont) {
  const std::string typed = u8s(u8"Crème Caffè Perù Città Peña Muñoz Año ¿Qué? ¡Sí! Œuvre Łódź");
  struct Case {
    int lang;
    const char* font;
    std::string shown;
  } cases[] = {
      {4, "F4", typed},
      {5, "F0", typed},
      {6, "F9", typed},
      {0, "F5", typed},
      {4, "ArialL2", typed},
      {0, "ArialL2", typed},
      {6, "CourierNewL2", typed},
      {0, "CourierNewL2", typed},
  };
  for (const auto& c : cases) {
    WorkDir wd;
    oo_texts_set_lang(c.lang);
    const std::string text = utf82win(typed);
    std::vector<PageFn> pages = {[&] { pdfContentsAppendText(actPdfContents, text.c_str(), 0, 0, c.font, 12); }};
    ASSERT_EQ(kaltest::write_document("t.pdf", pages), 0);
    EXPECT_EQ(kaltest::qpdf_problems("t.pdf"), "");
    auto read = kaltest::run("pdftotext -enc UTF-8 t.pdf -");
    EXPECT_EQ(kaltest::trimmed(read.out), c.shown) << c.font << " lang " << c.lang;
  }
}

TEST_F(PdfReaders, PageTextReadsBack) {
  WorkDir wd;
  const char* pages[] = {"Naprawa nr 12/2024\nKlient: Żaneta Łęcka\nKwota: 150,00 zł"};
  ASSERT_EQ(pdf_file(nullptr, nullptr, pages, 1), 0);
  auto text = kaltest::run("pdftotext -layout -enc UTF-8 wydruk.pdf -");
  EXPECT_NE(text.out.find(u8s(u8"Klient: Żaneta Łęcka")), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(u8s(u8"Kwota: 150,00 zł")), std::string::npos);
}

TEST_F(PdfReaders, RussianTextReadsBack) {
  WorkDir wd;
  oo_texts_set_lang(7);
  std::string line1 = u8s(u8"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
  std::string line2 = u8s(u8"абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
  std::string line3 = u8s(u8"Заказ 15: ремонт (Bosch) - готово, Ёлка");
  std::string page = line1 + "\n" + line2 + "\n" + line3;
  const char* pages[] = {page.c_str()};
  ASSERT_EQ(pdf_file(nullptr, nullptr, pages, 1), 0);
  EXPECT_EQ(kaltest::qpdf_problems("wydruk.pdf"), "");
  auto text = kaltest::run("pdftotext -enc UTF-8 wydruk.pdf -");
  EXPECT_EQ(kaltest::trimmed(text.out), page);
}

TEST_F(PdfReaders, FontsAreListedEmbedded) {
  WorkDir wd;
  oo_texts_set_lang(7);
  const char* pages[] = {"x"};
  ASSERT_EQ(pdf_file(nullptr, nullptr, pages, 1), 0);
  auto fonts = kaltest::run("pdffonts wydruk.pdf");
  std::map<std::string, std::string> seen;
  for (const std::string& l : kaltest::lines_of(fonts.out)) {
    std::smatch m;
    if (std::regex_match(l, m, std::regex("(\\S+)\\s+(Type 1|TrueType)\\s+\\S+\\s+(yes|no)\\s.*")))
      seen[m[1]] = std::string(m[2]) + " " + std::string(m[3]);
  }
  EXPECT_EQ(seen["CourierNewL2"], "Type 1 yes");
  EXPECT_EQ(seen["ArialL2"], "Type 1 yes");
  EXPECT_EQ(seen["EAAAAA+LinLibertine"], "TrueType yes");
  for (const char* std14 : {"Courier", "Helvetica-Bold", "Symbol", "Times-BoldItalic", "ZapfDingbats"})
    EXPECT_EQ(seen[std14], "Type 1 no") << std14;
  EXPECT_EQ(seen.size(), 17u) << fonts.out;
}

// Each shipped image is an RGB JPEG of the size the writer states.
TEST_F(PdfReaders, ImagesHaveTheirSizes) {
  WorkDir wd;
  std::vector<PageFn> pages = {[] {
    for (int n = 0; n <= 8; ++n) pdf_append_img(n, 10 + 60 * n, 100, 40, 40);
  }};
  ASSERT_EQ(kaltest::write_document("i.pdf", pages, 1234567), 0);
  EXPECT_EQ(kaltest::qpdf_problems("i.pdf"), "");
  auto list = kaltest::run("pdfimages -list i.pdf");
  std::vector<std::string> sizes;
  for (const std::string& l : kaltest::lines_of(list.out)) {
    std::smatch m;
    if (std::regex_search(l, m, std::regex("image\\s+(\\d+)\\s+(\\d+)\\s+(\\w+)\\s+(\\d+)\\s+8\\s+(\\w+)")))
      sizes.push_back(std::string(m[1]) + "x" + std::string(m[2]) + " " + std::string(m[3]) + " " +
                      std::string(m[4]) + " " + std::string(m[5]));
  }
  std::vector<std::string> expected = {"140x70 rgb 3 jpeg", "8x50 rgb 3 jpeg",  "28x50 rgb 3 jpeg",
                                       "28x50 rgb 3 jpeg",  "28x50 rgb 3 jpeg", "28x50 rgb 3 jpeg",
                                       "8x50 rgb 3 jpeg",   "1x40 rgb 3 jpeg",  "1x48 rgb 3 jpeg"};
  EXPECT_EQ(sizes, expected) << list.out;
  // Every digit pair has its picture.
  for (int p = 0; p < 100; ++p) {
    char name[32];
    std::snprintf(name, sizeof name, "img/barcode/%02d.jpg", p);
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
  }
}

// Helpers of the PDF and barcode tests: a scratch working directory and the
// outside readers (qpdf, poppler-utils, zbarimg) that check what we write.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/pdfpage.hpp"
#include "pdf/topdf.hpp"
#include "server/oo_texts.hpp"

namespace kaltest {

inline std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct CmdResult {
  int status = -1;
  std::string out;
};

// Runs a command of the test (paths quoted by the caller) and collects its
// standard output and, unless told otherwise, its standard error.
inline CmdResult run(const std::string& cmd, bool with_stderr = true) {
  CmdResult r;
  FILE* p = popen((cmd + (with_stderr ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.status = pclose(p);
  return r;
}

inline std::string read_bytes(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

// The text without the line ends and page breaks that pdftotext adds.
inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\f')) s.pop_back();
  return s;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

// A word of a PDF as pdftotext -bbox places it: its page (from 1), its box
// in points from the page's top left corner, its text (Windows-1250, or
// UTF-8 when asked for: a Russian text has no Windows-1250), and the size of
// its page.
struct Word {
  int page;
  double x0, y0, x1, y1;
  std::string text;
  double page_width = 0, page_height = 0;
};

inline std::vector<Word> pdf_words(const std::string& pdf, bool utf8 = false) {
  const std::string html = run("pdftotext -bbox -enc UTF-8 " + shell_quote(pdf) + " -" +
                                   (utf8 ? "" : " | iconv -f UTF-8 -t CP1250"),
                               false)
                               .out;
  std::vector<Word> words;
  int page = 0;
  double width = 0, height = 0;
  static const std::regex item(
      "<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">|"
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), item); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      ++page;
      width = std::stod((*it)[1]);
      height = std::stod((*it)[2]);
      continue;
    }
    std::string text = (*it)[7];
    for (const auto& [entity, c] : {std::pair<const char*, const char*>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                    {"&apos;", "'"}, {"&amp;", "&"}})
      for (std::size_t at = 0; (at = text.find(entity, at)) != std::string::npos; at += std::strlen(c))
        text.replace(at, std::strlen(entity), c);
    words.push_back({page, std::stod((*it)[3]), std::stod((*it)[4]), std::stod((*it)[5]), std::stod((*it)[6]), text,
                     width, height});
  }
  return words;
}

// The pairs of words of a page whose boxes (from the font's ascent to its
// descent) overlap by more than half a point across and, down, by more than
// half a point and a quarter of the lower box: lines set as close as their
// letters' size (a text page's 10-point lines in a font of tall ascent and
// descent) only touch.  One line a pair ("'a' over 'b' on page 1").
inline std::string overlapping_words(const std::vector<Word>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::size_t j = i + 1; j < words.size(); ++j) {
      const Word& a = words[i];
      const Word& b = words[j];
      if (a.page != b.page) continue;
      const double across = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
      const double down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
      const double lower = std::min(a.y1 - a.y0, b.y1 - b.y0);
      if (across > 0.5 && down > 0.5 && down > lower / 4)
        out += "'" + a.text + "' over '" + b.text + "' on page " + std::to_string(a.page) + "\n";
    }
  }
  return out;
}

// The words whose boxes leave their page, one line a word.
inline std::string words_off_the_page(const std::vector<Word>& words) {
  std::string out;
  for (const Word& w : words)
    if (w.x0 < 0 || w.y0 < 0 || w.x1 > w.page_width || w.y1 > w.page_height)
      out += "'" + w.text + "' at " + std::to_string(w.x0) + ".." + std::to_string(w.x1) + " on page " +
             std::to_string(w.page) + "\n";
  return out;
}

// Whether every word of the PDF stands clear: no two words of a page
// overprint each other, and no word reaches past its page's edge.  The boxes
// are pdftotext's (-bbox): from the font's ascent to its descent, so that
// boxes of neighbouring lines and of words side by side in one line may
// touch or meet by a hair; overlapping_words lets them meet by half a point
// either way, and lines by up to a quarter of the lower box, and counts
// anything more as words over each other.  A word is past the edge when its
// box leaves the page at all.  On failure the message names the words.
inline ::testing::AssertionResult words_clear(const std::string& pdf) {
  const std::vector<Word> words = pdf_words(pdf);
  if (words.empty()) return ::testing::AssertionFailure() << pdf << ": no words";
  const std::string over = overlapping_words(words), off = words_off_the_page(words);
  if (over.empty() && off.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << pdf << ":\n" << over << off;
}

// A fresh temporary directory made the working directory for the test, with
// "img" leading to the shipped images; the old working directory comes back
// and the directory is removed at the end.
class WorkDir {
 public:
  explicit WorkDir(bool with_images = true) {
    char tmpl[] = "/tmp/kal_pdf_XXXXXX";
    char* d = mkdtemp(tmpl);
    EXPECT_NE(d, nullptr);
    dir_ = d ? d : "";
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    if (with_images)
      std::filesystem::create_directory_symlink(std::string(KAL_SOURCE_DIR) + "/data/img", "img");
  }
  ~WorkDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
  std::filesystem::path old_;
};

// What qpdf --check says beyond the report of a sound file: every warning
// and error, and an exit status other than 0.
inline std::string qpdf_problems(const std::string& pdf) {
  CmdResult r = run("qpdf --check " + shell_quote(pdf));
  std::string bad;
  for (const std::string& l : lines_of(r.out)) {
    if (l.rfind("checking ", 0) == 0 || l == "PDF Version: 1.2" || l == "File is not encrypted" ||
        l == "File is not linearized" || l == "No syntax or stream encoding errors found; the file may still contain" ||
        l == "errors that qpdf cannot detect")
      continue;
    bad += l + "\n";
  }
  int code = WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
  if (code != 0) bad += "qpdf exit status " + std::to_string(code) + "\n";
  return bad;
}

// What poppler's readers say on their error stream about a file (an
// "Internal Error" or a "Syntax Error" of a file it had to mend), by reader.
inline std::string poppler_problems(const std::string& pdf) {
  std::string bad;
  for (const char* reader : {"pdfinfo", "pdffonts"}) {
    const std::string said = run(std::string(reader) + " " + shell_quote(pdf) + " 2>&1 >/dev/null | cat", false).out;
    if (!said.empty()) bad += std::string(reader) + ": " + said;
  }
  return bad;
}

// Writes a document through the writer's steps, as the printouts with their
// own layout do: each page function draws one page into actPdfContents.
template <typename PageFn>
int write_document(const std::string& path, const std::vector<PageFn>& pages, int32_t barcode = 0,
                   const PdfBox& box = mediaBoxA4) {
  mediaBox = box;
  PDF.obj_nr = 0;
  PDF.pages_count = static_cast<int>(pages.size());
  kal::PdfFile file(path);
  pdf_write_header(file);
  pdf_write_info(file);
  pdf_write_fonts(file);
  pdf_write_resources(file, barcode);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    initActPdfContents();
    pages[i]();
    writeContents(file, static_cast<int>(i));
  }
  for (std::size_t i = 0; i < pages.size(); ++i) writePage(file, static_cast<int>(i));
  writePages(file);
  writeCatalog(file);
  writeXref(file);
  return file.commit();
}

// The writer's switches as a new process has them; restored after each test.
class PdfSwitches : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    pdf_use_img_logo = 1;
    pdf_use_img_rfid = 1;
    pdf_add_font_CourierNewL2 = 1;
    pdf_add_font_ArialL2 = 1;
    pdf_logo_fname = "img\\LOGO.JPG";
    pdf_logo_width = 140;
    pdf_logo_height = 70;
    pdf_logo_pos_x = 50;
    pdf_logo_pos_y = 55;
    mediaBox = mediaBoxA4;
    PDF.margin = 30;
    oo_texts_set_lang(0);
  }
};

}  // namespace kaltest

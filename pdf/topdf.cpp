/*
 * Builds a whole PDF of text pages in memory and writes it in one go. Objects are numbered through
 * PDF.obj_nr: begin_object records the file offset under the current number, end_object advances
 * it, and writeXref lists those offsets by number. toPdf's order matters, because several
 * references are computed from neighbouring numbers rather than looked up: header, Info, fonts,
 * images and a reserved resources number, one content stream per page, the page objects, the page
 * tree, the deferred resources, the catalog, and then the xref. The state shared between the steps
 * lives in PDF, embedded and resources.
 */
#include "pdf/topdf.hpp"

#include <cstdarg>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <string>

#include <zlib.h>

#include "lib/codepage.hpp"
#include "pdf/appendf.hpp"
#include "pdf/barcode.hpp"
#include "pdf/pdf_fonts.hpp"
#include "pdf/pdfpage.hpp"
#include "pdf/unicode_font.hpp"
#include "platform/paths.hpp"
#include "platform/textfile.hpp"
#include "server/oo_texts.hpp"
#include "server/serv.hpp"

namespace kal {

// Formats like printf and appends to buf_; nothing reaches the disk before commit.
void PdfFile::printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vappendf(buf_, fmt, ap);
  va_end(ap);
}

// Writes the whole buffer to path_; on failure err, when given, receives the errno text and the
// result is -1.
int PdfFile::commit(std::string* err) const {
  if (reply_file_write(path_, buf_) == 0) return 0;
  if (err) *err = std::strerror(errno);
  return -1;
}

}  // namespace kal

// Writer state shared by every step below: the next object number, and the offsets and numbers of
// objects stored by index.
PdfWriterState PDF;

// Only the value 1 turns the logo or the barcode images on; any other value leaves them out.
int pdf_use_img_logo = 1;
int pdf_use_img_rfid = 1;
int pdf_add_font_CourierNewL2 = 1;
int pdf_add_font_ArialL2 = 1;
// Read through pdf_append_file, which limits names beginning with img to that directory.
std::string pdf_logo_fname = "img\\LOGO.JPG";
// Passed as the pixel /Width and /Height of image Im0.
int pdf_logo_width = 140;
int pdf_logo_height = 70;
int pdf_logo_pos_x = 50;
int pdf_logo_pos_y = 55;

// The size each writePage writes as /MediaBox; toPdf resets it to A4.
PdfBox mediaBox = {0, 0, 595, 842};
const PdfBox mediaBoxA4 = {0, 0, 595, 842};
const PdfBox mediaBoxA4LANDSCAPE = {0, 0, 842, 595};
const PdfBox mediaBox32x25 = {0, 0, 120, 73};

const char pdfHeader[] = "%PDF-1.2\r%/235/244/255/224\r";

// The body of the Info object, number 1, which the trailer names.
const char pdfInfo[] =
    "/Author ( \"BRENTAVIX\" Warszawa, Polska)\r"
    "/CreationDate (17.06.2013)\r"
    "/Producer (KALMITOR, www.brentavix.example)\r"
    "/Creator (KALMITOR.EXE)\r"
    "/Subject (KALMITOR serwis, naprawy)\r"
    "/Title (KALMITOR - program do obslugi serwisu, napraw)\r";

// F0 to F13 by index; indexes 8 and 13 are the symbol fonts.
const char baseFontNames[14][32] = {
    "Courier",   "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Symbol",    "Times-Roman",    "Times-Bold",        "Times-Italic",
    "Times-BoldItalic", "ZapfDingbats"};

// Written by write_arial as the /Widths of ArialL2, for codes 0 to 255.
const int pdf_font_ArialL2_widths[256] = {
    250, 250, 250, 250, 250, 333, 333, 250, 333, 250, 333, 333, 333, 250, 278, 250,
    250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250,
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584, 250,
    250, 250, 222, 556, 333, 1000, 556, 556, 333, 1000, 667, 333, 1000, 250, 250, 250,
    250, 222, 222, 333, 333, 350, 556, 1000, 333, 1000, 500, 333, 944, 250, 250, 667,
    278, 667, 333, 556, 556, 556, 667, 556, 333, 667, 667, 611, 611, 333, 611, 611,
    400, 556, 333, 222, 333, 292, 500, 333, 333, 500, 500, 375, 500, 333, 500, 500,
    722, 667, 667, 667, 667, 556, 722, 722, 722, 667, 667, 667, 667, 278, 278, 722,
    722, 722, 722, 778, 778, 778, 778, 584, 722, 722, 722, 722, 722, 667, 611, 611,
    333, 556, 556, 556, 556, 222, 500, 500, 500, 556, 556, 556, 556, 278, 278, 615,
    556, 556, 556, 556, 556, 556, 556, 549, 333, 556, 556, 556, 556, 500, 278, 333,
};

namespace {

// The standard fonts that hold symbols, not letters: Symbol and ZapfDingbats.
constexpr int kSymbolFont = 8;
constexpr int kDingbatsFont = 13;

// Which embedded fonts the font step wrote, and their slots in PDF.font_nr.
struct EmbeddedFonts {
  // -1 means the font was not written this time; otherwise it holds the index into PDF.font_nr.
  int courier = -1;
  int arial = -1;
  int cyrylica = -1;
} embedded;

// The resources object: its number is taken where the header-side steps
// write it, its body is written when the pages are done, since only then is
// it known which Unicode fonts they drew with.
struct PendingResources {
  // Set once the number is reserved; cleared when the body is written, so that only one body is
  // written.
  bool pending = false;
  int nr = 0;
  std::string fonts;  // the entries of /Font
  std::string rest;   // what follows /Font
} resources;

// The keyword that opens a stream's data ends its line with CR LF: a lone CR
// there is not a line end a reader may count on.
constexpr char kStreamKeyword[] = "stream\r\n";

// Grows the table with zeros up to index, so at() reads 0 for any skipped index; a negative index
// is dropped.
void store(std::vector<uint32_t>& table, int index, uint32_t value) {
  if (index < 0) return;
  if (table.size() <= static_cast<std::size_t>(index)) table.resize(static_cast<std::size_t>(index) + 1, 0);
  table[static_cast<std::size_t>(index)] = value;
}

// Gives 0 for a negative or unstored index instead of failing.
uint32_t at(const std::vector<uint32_t>& table, int index) {
  return (index >= 0 && static_cast<std::size_t>(index) < table.size()) ? table[static_cast<std::size_t>(index)] : 0;
}

// Starts the next object: records its offset and writes "N 0 obj".  The
// objects of the header-side steps also become the last such object.
uint32_t begin_object(kal::PdfFile& file, bool header_side) {
  // The number is not advanced here; each caller ends the object with end_object.
  uint32_t off = file.tell();
  store(PDF.obj_offset, PDF.obj_nr, off);
  if (header_side) {
    // Because header-side objects overwrite resources_nr, pdf_write_resources sets it last, to the
    // reserved number.
    PDF.last_offset = static_cast<int>(off);
    PDF.resources_nr = PDF.obj_nr;
  }
  file.printf("%i 0 obj\r", PDF.obj_nr);
  return off;
}

void end_object() { ++PDF.obj_nr; }

// The listed codes get 250 and every other code 600; these become CourierNewL2's /Widths.
int courier_width(int code) {
  if (code <= 4 || code == 7 || code == 9 || code == 13 || (code >= 15 && code <= 31) ||
      (code >= 127 && code <= 129) || (code >= 141 && code <= 144) || code == 157 || code == 158)
    return 250;
  return 600;
}

void write_courier(kal::PdfFile& file) {
  // Three objects in a row: font file, descriptor and font. Each number is taken before its
  // begin_object so that the next object can point back to it.
  int file_nr = PDF.obj_nr;
  begin_object(file, true);
  // The embedded bytes are the whole body of the object, between its number line and endobj.
  file.write(pdf_font_CourierNewL2, static_cast<std::size_t>(pdf_font_CourierNewL2_len));
  file.write("endobj\r");
  end_object();

  int desc_nr = PDF.obj_nr;
  begin_object(file, true);
  file.write("<</Type/FontDescriptor\r/Ascent 613\r/CapHeight 571\r/Descent -188\r/Flags 5\r"
             "/FontBBox[-32 -274 679 799]\r/FontName/CourierNewL2\r/ItalicAngle 0\r/StemV 75\r"
             "/XHeight 423\r");
  file.printf("/FontFile  %d 0 R\r", file_nr);
  file.write(">>\rendobj\r");
  end_object();

  // Slot 14 is fixed, the first after the 14 standard fonts; pdf_write_fonts calls this before it
  // hands out any other slot.
  embedded.courier = 14;
  store(PDF.font_nr, embedded.courier, static_cast<uint32_t>(PDF.obj_nr));
  begin_object(file, true);
  file.write("<</Type/Font\r/Subtype/Type1\r/FirstChar 0\r/LastChar 255\r/Widths[");
  for (int c = 0; c < 256; ++c) file.printf(c ? " %d" : "%d", courier_width(c));
  file.write("]\r/BaseFont/CourierNewL2\r");
  file.printf("/FontDescriptor %d 0 R\r", desc_nr);
  file.write(">>\rendobj\r");
  end_object();
}

// The same three objects as write_courier, with the slot chosen by the caller and widths from
// pdf_font_ArialL2_widths.
void write_arial(kal::PdfFile& file, int slot) {
  int file_nr = PDF.obj_nr;
  begin_object(file, true);
  file.write(pdf_font_ArialL2, static_cast<std::size_t>(pdf_font_ArialL2_len));
  file.write("endobj\r");
  end_object();

  int desc_nr = PDF.obj_nr;
  begin_object(file, true);
  file.write("<<\r/Ascent  716\r/CapHeight  716\r/Descent  -199\r/Flags  4\r"
             "/FontBBox [-46 -283 1000 938]\r");
  file.printf("/FontFile  %d 0 R\r", file_nr);
  file.write("/FontName /ArialL2\r/ItalicAngle  0\r/StemV  75\r/Type /FontDescriptor\r"
             "/XHeight  519\r>>\rendobj\r");
  end_object();

  embedded.arial = slot;
  store(PDF.font_nr, slot, static_cast<uint32_t>(PDF.obj_nr));
  begin_object(file, true);
  file.write("<<\r/BaseFont /ArialL2\r/FirstChar 0  \r");
  file.printf("/FontDescriptor %d 0 R\r", desc_nr);
  file.write("/LastChar 255  \r/Name /ArialL2\r/Subtype /Type1\r/Type /Font\r/Widths[");
  for (int c = 0; c < 256; ++c) file.printf(c ? " %d" : "%d", pdf_font_ArialL2_widths[c]);
  file.write(" ]  \r>>\rendobj\r");
  end_object();
}

// Four objects: the ToUnicode map, the TrueType font file (hence /FontFile2), the descriptor, and
// the font that names both the descriptor and the map.
void write_cyrylica(kal::PdfFile& file, int slot) {
  int tounicode_nr = PDF.obj_nr;
  begin_object(file, true);
  file.write(pdf_font_Cyrylica_ToUnicode, static_cast<std::size_t>(pdf_font_Cyrylica_ToUnicode_len));
  file.write("\rendobj\r");
  end_object();

  int file_nr = PDF.obj_nr;
  begin_object(file, true);
  file.write(pdf_font_Cyrylica, static_cast<std::size_t>(pdf_font_Cyrylica_len));
  file.write("\rendobj\r");
  end_object();

  int desc_nr = PDF.obj_nr;
  begin_object(file, true);
  file.write("<</Type/FontDescriptor/FontName/EAAAAA+LinLibertine\r/Flags 4\r"
             "/FontBBox[-445 -312 6170 895]/ItalicAngle 0\r/Ascent 893\r/Descent -244\r"
             "/CapHeight 895\r/StemV 80\r");
  file.printf("/FontFile2 %d 0 R>> \r", file_nr);
  file.write("endobj\r");
  end_object();

  embedded.cyrylica = slot;
  store(PDF.font_nr, slot, static_cast<uint32_t>(PDF.obj_nr));
  begin_object(file, true);
  file.write("<</Type/Font/Subtype/TrueType/BaseFont/EAAAAA+LinLibertine\r/FirstChar 0\r"
             "/LastChar 255\r/Widths[");
  // Sixteen widths per line.
  for (int c = 0; c < 256; ++c)
    file.printf(c % 16 == 15 ? "%d\r" : "%d ", pdf_font_Cyrylica_widths[c]);
  file.write("]\r");
  file.printf("/FontDescriptor %d 0 R\r", desc_nr);
  file.printf("/ToUnicode %d 0 R\r", tounicode_nr);
  file.write(">>\rendobj\r");
  end_object();
}

// The bytes deflated for a /FlateDecode stream; false when zlib fails.
bool deflated(const std::string& bytes, std::string& out) {
  // compressBound is the largest size deflate can produce, so the buffer never has to grow;
  // compress2 returns the real size in size, and the output is then cut to it.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  out.assign(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), 9) != Z_OK)
    return false;
  out.resize(size);
  return true;
}

// A stream object of the bytes, deflated where zlib can (with /Length1 for a
// font file).
void write_stream(kal::PdfFile& file, const std::string& bytes, bool font_file) {
  std::string z;
  // If zlib fails, the raw bytes are written with no /Filter.
  const bool flate = deflated(bytes, z);
  const std::string& body = flate ? z : bytes;
  begin_object(file, false);
  file.printf("<</Length %zu%s", body.size(), flate ? "/Filter/FlateDecode" : "");
  // /Length1 is the undeflated size of the font file.
  if (font_file) file.printf("/Length1 %zu", bytes.size());
  file.write(">>\r");
  file.write(kStreamKeyword);
  file.write(body);
  file.write("\rendstream\rendobj\r");
  end_object();
}

// The Type0 font of the glyphs the pages drew in the face, with its CIDFont,
// descriptor, font file and ToUnicode map; the number of the Type0 font.
int write_unicode_font(kal::PdfFile& file, PdfUnicodeFace face) {
  const PdfUnicodeFontData& f = face == PdfUnicodeFace::mono ? pdf_font_UnicodeMono : pdf_font_UnicodeSans;
  const std::vector<int> glyphs = pdf_unicode_used(face);
  const std::string base = pdf_unicode_subset_tag(face, glyphs) + "+" + f.name;
  // Five objects, font_nr to font_nr+4: the Type0 font, the CIDFont, the descriptor, the font file
  // and the ToUnicode map. References are computed from this order (font_nr 60 gives descendant
  // 61, descriptor 62, file 63, map 64), so no object may be written between them.
  const int font_nr = PDF.obj_nr;
  begin_object(file, false);
  file.printf("<</Type/Font/Subtype/Type0/BaseFont/%s/Encoding/Identity-H\r/DescendantFonts[%d 0 R]"
              "/ToUnicode %d 0 R>>\rendobj\r",
              base.c_str(), font_nr + 1, font_nr + 4);
  end_object();
  begin_object(file, false);
  file.printf("<</Type/Font/Subtype/CIDFontType2/BaseFont/%s\r"
              "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>\r"
              "/FontDescriptor %d 0 R/CIDToGIDMap/Identity/DW %d\r/W ",
              base.c_str(), font_nr + 2, pdf_unicode_width(face, 0));
  file.write(pdf_unicode_w_array(face, glyphs));
  file.write(">>\rendobj\r");
  end_object();
  begin_object(file, false);
  // Flags: nonsymbolic, and fixed pitch for the mono face.
  file.printf("<</Type/FontDescriptor/FontName/%s/Flags %d\r/FontBBox[%d %d %d %d]/ItalicAngle 0\r"
              "/Ascent %d/Descent %d/CapHeight %d/StemV 80/FontFile2 %d 0 R>>\rendobj\r",
              base.c_str(), 32 + (f.fixed_pitch ? 1 : 0), f.bbox[0], f.bbox[1], f.bbox[2], f.bbox[3], f.ascent,
              f.descent, f.cap_height, font_nr + 3);
  end_object();
  write_stream(file, pdf_unicode_subset(face, glyphs), true);
  write_stream(file, pdf_unicode_to_unicode(face, glyphs), false);
  return font_nr;
}

// The companions of the standard text fonts in their own WinAnsiEncoding;
// the entries of /Font that name them.  A font is an object of its own, as
// readers expect of every font they list.
std::string write_western_fonts(kal::PdfFile& file) {
  std::string entries;
  // Twelve objects, skipping Symbol and ZapfDingbats. Each entry /F<i>W takes the number its
  // object is about to get.
  for (int i = 0; i < 14; ++i) {
    if (i == kSymbolFont || i == kDingbatsFont) continue;
    kal::appendf(entries, "/F%iW %i 0 R\r", i, PDF.obj_nr);
    begin_object(file, false);
    file.printf("<</Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding>>\rendobj\r",
                baseFontNames[i]);
    end_object();
  }
  return entries;
}

// The western companions and the Unicode fonts the pages used, then the
// resources object with them.
void write_pending_resources(kal::PdfFile& file) {
  // The flag is cleared first, so a second writeCatalog writes no second resources object.
  if (!resources.pending) return;
  resources.pending = false;
  // The western entries come before the standard and embedded entries gathered in
  // pdf_write_resources.
  std::string fonts = write_western_fonts(file) + resources.fonts;
  for (PdfUnicodeFace face : {PdfUnicodeFace::sans, PdfUnicodeFace::mono}) {
    if (pdf_unicode_used(face).empty()) continue;
    const int nr = write_unicode_font(file, face);
    kal::appendf(fonts, "/%s %i 0 R\r", pdf_unicode_resource(face), nr);
  }
  // The number was reserved in pdf_write_resources, and the offset is stored under it. The xref
  // therefore finds the object even though it follows higher numbers. There is no end_object,
  // since the number was already used up.
  const uint32_t off = file.tell();
  store(PDF.obj_offset, resources.nr, off);
  PDF.last_offset = static_cast<int>(off);
  file.printf("%i 0 obj\r", resources.nr);
  file.write("<<\r/Font <<\r");
  file.write(fonts);
  file.write(">>\r");
  file.write(resources.rest);
  file.write(">>\rendobj\r");
}

}  // namespace

// A null text writes nothing; the result is always 0.
int pdf_out(const char* text, kal::PdfFile& file) {
  if (text != nullptr) file.write(std::string_view(text));
  return 0;
}

int pdf_write_header(kal::PdfFile& file) {
  file.write(pdfHeader);
  return 0;
}

int pdf_write_info(kal::PdfFile& file) {
  // Numbering starts at 1 because xref entry 0 is the free head. Info becomes object 1, as the
  // trailer's /Info 1 0 R assumes.
  PDF.obj_nr = 1;
  PDF.margin = 30;
  begin_object(file, true);
  file.write("<<\r");
  file.write(pdfInfo);
  file.write(">>\rendobj\r");
  end_object();
  return 0;
}

int pdf_write_fonts(kal::PdfFile& file) {
  // Resets the embedded slots and the record of Unicode glyphs used, so nothing carries over from
  // an earlier file.
  embedded = EmbeddedFonts{};
  pdf_unicode_clear();
  for (int i = 0; i < 14; ++i) {
    // font_nr[i] is the number of F<i>; with Info at 1, these are objects 2 to 15.
    store(PDF.font_nr, i, static_cast<uint32_t>(PDF.obj_nr));
    begin_object(file, true);
    file.write("<<\r");
    file.printf("/BaseFont /%s\r", baseFontNames[i]);
    file.printf("/Name /F%i\r", i);
    // The text fonts draw Windows-1250, the program's own code page; the
    // two symbol fonts keep the plain encoding.
    if (i == kSymbolFont || i == kDingbatsFont) {
      file.write("/Encoding /WinAnsiEncoding\r");
    } else {
      file.write("/Encoding <</Type /Encoding /BaseEncoding /WinAnsiEncoding\r/Differences ");
      file.write(pdf_win1250_differences());
      file.write(">>\r");
    }
    file.write("/Subtype /Type1\r/Type /Font\r>>\rendobj\r");
    end_object();
  }
  // Embedded fonts take slots from 14 onward. With all three written, Courier gets 14, Arial 15
  // and Cyrylica 16; without Courier, Arial gets 14.
  int slot = 14;
  if (pdf_add_font_CourierNewL2) {
    write_courier(file);
    ++slot;
  }
  if (pdf_add_font_ArialL2) write_arial(file, slot++);
  // Cyrylica is written only when oo_texts_get_lang() returns 7.
  if (oo_texts_get_lang() == 7) write_cyrylica(file, slot++);
  return 0;
}

// Accepts only F followed by decimal digits naming 0 to 13, other than 8 and 13. For example, "F4"
// gives "F4W", while "F8", "F14", "F4x" and "ArialL2" give "".
std::string pdf_western_font(const char* font) {
  if (font == nullptr || font[0] != 'F') return "";
  int n = 0;
  const char* p = font + 1;
  if (*p < '0' || *p > '9') return "";
  for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + (*p - '0');
  if (*p != '\0' || n >= 14 || n == kSymbolFont || n == kDingbatsFont) return "";
  return std::string(font) + "W";
}

int pdf_append_file(const char* path, unsigned long* count, kal::PdfFile& file) {
  // The pictures are files of "img" (the logo's name comes from the
  // settings, which a hand may have edited): a name leading out of it, a
  // link or anything but a plain file is not read.
  std::string bytes;
  const std::string name = path ? kal::unix_path(path) : std::string();
  constexpr std::string_view kPictures = "img/";
  // A name beginning img/, such as img/LOGO.JPG, is read as LOGO.JPG within img; any other name is
  // read within an empty base.
  const bool picture = name.compare(0, kPictures.size(), kPictures) == 0;
  if (path == nullptr || kal::read_file_within(picture ? "img" : "", picture ? name.substr(kPictures.size()) : name,
                                               bytes) != 0) {
    std::fprintf(stderr, "pdf_append_file(): Can't open file \"%s\" to read binary !\n",
                 path ? path : "");
    return -1;
  }
  file.write(bytes);
  // count is added to, not set, so the caller starts it at 0.
  if (count) *count += bytes.size();
  return 0;
}

// Copies the file's bytes into the PDF and also writes a.c, listing each byte as ",%3d", twenty
// per line, each line starting with a newline; -1 if the file cannot be read.
int append_font_file0(const char* path, kal::PdfFile& file) {
  std::string bytes;
  if (path == nullptr || kal::read_file(kal::unix_path(path), bytes) != 0) {
    std::fprintf(stderr, "Can't open file \"%s\" to read binary !\n", path ? path : "");
    return -1;
  }
  file.write(bytes);
  std::string listing;
  char num[16];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 20 == 0) listing += '\n';
    std::snprintf(num, sizeof num, ",%3d", static_cast<unsigned char>(bytes[i]));
    listing += num;
  }
  kal::write_text_file("a.c", listing);
  return 0;
}

int pdf_write_img0(const char* path, kal::PdfFile& file, int n, int width, int height) {
  // img_nr[n] is the object number that the resources list as /Im<n>.
  store(PDF.img_nr, n, static_cast<uint32_t>(PDF.obj_nr));
  begin_object(file, true);
  file.write("<<\r/Type /XObject\r/Subtype /Image\r");
  file.printf("/Name /Im%d\r", n);
  file.printf("/Width %d\r", width);
  file.printf("/Height %d\r", height);
  file.write("/BitsPerComponent 8\r/ColorSpace /DeviceRGB\r");
  // The length is unknown until the file is copied, so it refers to the next object, which is
  // written just below with count.
  file.printf("/Length %d 0 R \r", PDF.obj_nr + 1);
  file.write("/Filter /DCTDecode\r>>\r");
  file.write(kStreamKeyword);
  unsigned long count = 0;
  // A failed read writes no bytes and leaves count at 0, so the length object holds 0.
  pdf_append_file(path, &count, file);  // a missing picture leaves an empty image
  file.write("\rendstream\rendobj\r");
  end_object();

  begin_object(file, true);
  file.printf("%lu\r", count);
  file.write("endobj\r");
  end_object();
  return 0;
}

int pdf_barcode_resources(kal::PdfFile& file, int32_t number) {
  if (pdf_use_img_rfid != 1) return 0;
  // The start image becomes Im1 (8 by 50), the four pair images Im2 to Im5 (28 by 50 each), and
  // the end image Im6.
  std::string text = barcode_i25_9999999c(number);
  const char* pairs[4] = {barcode_i25_1(text.c_str()), barcode_i25_2(text.c_str()),
                          barcode_i25_3(text.c_str()), barcode_i25_4(text.c_str())};
  pdf_write_img0("img\\barcode\\start.jpg", file, 1, 8, 50);
  for (int k = 0; k < 4; ++k) {
    std::string path = std::string("img\\barcode\\") + pairs[k] + ".jpg";
    pdf_write_img0(path.c_str(), file, 2 + k, 28, 50);
  }
  pdf_write_img0("img\\barcode\\end.jpg", file, 6, 8, 50);
  return 0;
}

int pdf_ean13_resources(kal::PdfFile& file) {
  if (pdf_use_img_rfid != 1) return 0;
  // These become images Im7 and Im8.
  pdf_write_img0("img\\barcode\\1.jpg", file, 7, 1, 40);
  pdf_write_img0("img\\barcode\\1a.jpg", file, 8, 1, 48);
  return 0;
}

int pdf_write_resources(kal::PdfFile& file, int32_t number) {
  // The logo becomes Im0, at pdf_logo_width by pdf_logo_height pixels.
  if (pdf_use_img_logo == 1)
    pdf_write_img0(pdf_logo_fname.c_str(), file, 0, pdf_logo_width, pdf_logo_height);
  pdf_barcode_resources(file, number);
  pdf_ean13_resources(file);

  // The number is the next one; the body waits for the pages.
  PDF.resources_nr = PDF.obj_nr;
  resources = PendingResources{};
  resources.pending = true;
  resources.nr = PDF.obj_nr;
  end_object();
  // The text fonts once more in their own WinAnsiEncoding, which holds the
  // letters of French, Italian, Spanish ... that Windows-1250 lacks (the page
  // builder switches to them for those letters), come with the body, after
  // the pages, so that every object before them keeps its number.
  std::string& fonts = resources.fonts;
  // The standard fonts F0 to F13, by the numbers pdf_write_fonts stored.
  for (int i = 0; i < 14; ++i) kal::appendf(fonts, "/F%i %i 0 R\r", i, static_cast<int>(at(PDF.font_nr, i)));
  if (embedded.courier >= 0)
    kal::appendf(fonts, "/CourierNewL2 %i 0 R\r", static_cast<int>(at(PDF.font_nr, embedded.courier)));
  if (embedded.arial >= 0)
    kal::appendf(fonts, "/ArialL2 %i 0 R\r", static_cast<int>(at(PDF.font_nr, embedded.arial)));
  if (embedded.cyrylica >= 0)
    kal::appendf(fonts, "/Cyrylica %i 0 R\r", static_cast<int>(at(PDF.font_nr, embedded.cyrylica)));
  std::string& rest = resources.rest;
  if (pdf_use_img_logo == 1) {
    rest += "/ProcSet [/PDF /Text /ImageC]\r/XObject <<\r";
    // With barcodes on, /XObject lists Im0 to Im8; otherwise it lists only Im0.
    int last = pdf_use_img_rfid == 1 ? 8 : 0;
    for (int n = 0; n <= last; ++n) kal::appendf(rest, "/Im%i %i 0 R\r", n, static_cast<int>(at(PDF.img_nr, n)));
    rest += ">>\r";
  } else {
    rest += "/ProcSet [/PDF /Text]\r";
  }
  return 0;
}

// Records the offset and number of page i's content. The stream is actPdfContents as it stands, so
// makePdfContents must run before each call; /Length is its byte count.
int writeContents(kal::PdfFile& file, int i) {
  uint32_t off = file.tell();
  store(PDF.contents_offset, i, off);
  store(PDF.contents_nr, i, static_cast<uint32_t>(PDF.obj_nr));
  begin_object(file, false);
  file.printf("<<\r/Length %li\r>>\r", static_cast<long>(actPdfContents.size()));
  file.write(kStreamKeyword);
  file.write(actPdfContents);
  file.write("endstream\rendobj\r");
  end_object();
  return 0;
}

int writePage(kal::PdfFile& file, int i) {
  uint32_t off = file.tell();
  store(PDF.page_offset, i, off);
  store(PDF.page_nr, i, static_cast<uint32_t>(PDF.obj_nr));
  int own = PDF.obj_nr;
  begin_object(file, false);
  file.write("<<\r");
  file.printf("/Contents %i 0 R\r", static_cast<int>(at(PDF.contents_nr, i)));
  file.printf("/MediaBox [0 0 %i %i]\r", mediaBox[2], mediaBox[3]);
  // This assumes the page objects are written consecutively from page 0 and that the Pages object
  // comes straight after them. With 3 pages and page 0 as object 40, page 1 (object 41) gets 41 -
  // 1 + 3 = 43, the next free number.
  file.printf("/Parent %i 0 R\r", own - i + PDF.pages_count);
  // The number reserved in pdf_write_resources, whose body is written later by writeCatalog.
  file.printf("/Resources %i 0 R\r", PDF.resources_nr);
  file.write("/Type /Page\r>>\rendobj\r");
  end_object();
  return 0;
}

int writePages(kal::PdfFile& file) {
  // Must follow the last writePage directly, since each page computed this object's number as its
  // parent.
  PDF.pages_offset = static_cast<int>(file.tell());
  PDF.pages_nr = PDF.obj_nr;
  begin_object(file, false);
  file.write("<<\r");
  file.printf("/Count %i.0\r", PDF.pages_count);
  file.write("/Kids [");
  for (int i = 0; i < PDF.pages_count; ++i) file.printf("%i 0 R ", static_cast<int>(at(PDF.page_nr, i)));
  file.write("]\r/Type /Pages\r>>\rendobj\r");
  end_object();
  return 0;
}

int writeCatalog(kal::PdfFile& file) {
  // The resources and their fonts are written first, so the catalog remains the last object, which
  // writeXref names as /Root.
  write_pending_resources(file);
  PDF.catalog_offset = static_cast<int>(file.tell());
  PDF.catalog_nr = PDF.obj_nr;
  begin_object(file, false);
  file.write("<<\r");
  file.printf("/Pages %i 0 R\r", PDF.pages_nr);
  file.write("/Type /Catalog\r>>\rendobj\r");
  end_object();
  return 0;
}

int writeXref(kal::PdfFile& file) {
  // n is the object count including free entry 0. Every entry line is exactly 20 bytes, and
  // numbers never stored are listed with offset 0.
  int n = PDF.obj_nr;
  PDF.xref_size = n;
  uint32_t off = file.tell();
  PDF.xref_offset = static_cast<int>(off);
  store(PDF.obj_offset, n, off);
  file.write("xref\r");
  file.printf("0 %i\r", n);
  file.write("0000000000 65535 f \r");
  for (int k = 1; k < n; ++k) file.printf("%010li 00000 n \r", static_cast<long>(at(PDF.obj_offset, k)));
  file.write("trailer\r<<\r/Info 1 0 R\r");
  // The catalog is the last object ended, so it is number n - 1.
  file.printf("/Root %i 0 R\r", n - 1);
  file.printf("/Size %i\r>>\rstartxref\r%li\r%%%%EOF", n, static_cast<long>(off));
  return 0;
}

// The whole file is built in memory, and the disk is written only by commit at the end.
int toPdf(const char* path, const char* const* page_texts, int n) {
  // A negative count gives a document with zero pages.
  if (n < 0) n = 0;
  mediaBox = mediaBoxA4;
  PDF.pages_count = n;
  // pdf_write_info sets the counter to 1 right after this.
  PDF.obj_nr = 0;
  kal::PdfFile file(path ? path : "");
  pdf_write_header(file);
  pdf_write_info(file);
  pdf_write_fonts(file);
  pdf_write_resources(file, 0);
  for (int i = 0; i < n; ++i) {
    // A null array or a null text gives an empty page.
    makePdfContents(page_texts && page_texts[i] ? page_texts[i] : "");
    writeContents(file, i);
  }
  for (int i = 0; i < n; ++i) writePage(file, i);
  writePages(file);
  writeCatalog(file);
  writeXref(file);
  // A null path still builds the document but returns -1 without writing anything.
  if (path == nullptr || file.commit() != 0) {
    std::fprintf(stderr, "toPdf0(): Can't open file %s\n", path ? path : "");
    return -1;
  }
  return 0;
}

// The pointers refer into page_texts and are used only during this call.
int toPdf(const char* path, const std::vector<std::string>& page_texts) {
  std::vector<const char*> ptrs;
  ptrs.reserve(page_texts.size());
  for (const std::string& t : page_texts) ptrs.push_back(t.c_str());
  return toPdf(path, ptrs.data(), static_cast<int>(ptrs.size()));
}

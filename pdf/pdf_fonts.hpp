// The fonts embedded in PDF printouts.  The font-file bodies are built from
// free fonts at build time (tools/make_pdf_fonts.py): each is the complete
// body of a font-file stream object, dictionary and stream included, written
// into a document as it is.
#pragma once

#include <cstdint>

extern const unsigned char pdf_font_CourierNewL2[];
extern const int pdf_font_CourierNewL2_len;
extern const unsigned char pdf_font_ArialL2[];
extern const int pdf_font_ArialL2_len;
extern const unsigned char pdf_font_Cyrylica[];
extern const int pdf_font_Cyrylica_len;
extern const unsigned char pdf_font_Cyrylica_ToUnicode[];
extern const int pdf_font_Cyrylica_ToUnicode_len;

// Glyph widths by code, in thousandths of the font size.
extern const int pdf_font_ArialL2_widths[256];
extern const int pdf_font_Cyrylica_widths[256];

// --- the Unicode fonts ------------------------------------------------------------
//
// Two TrueType fonts with every glyph of their source (Liberation Sans and
// GNU FreeMono, renamed), kept in pieces so that each document embeds
// only the glyphs it uses, under their own glyph Ids (pdf/unicode_font.hpp).

// A table of the font other than glyf and loca, as it goes into a subset.
struct PdfSfntTable {
  char tag[5];
  const unsigned char* data;
  int length;
};

// A character and the Id of its glyph.
struct PdfUnicodeGlyph {
  uint32_t code;
  uint16_t glyph;
};

struct PdfUnicodeFontData {
  const char* name;
  int glyphs;                  // the number of glyphs
  const unsigned char* glyf;   // the glyph data, each glyph on its own
  const uint32_t* loca;        // glyphs + 1 offsets into glyf
  const PdfSfntTable* tables;  // by tag, with head's checksum adjustment 0
  int table_count;
  const PdfUnicodeGlyph* map;  // by character
  int map_count;
  const uint16_t* widths;      // by glyph, in thousandths of the font size
  int ascent, descent, cap_height;
  int bbox[4];
  bool fixed_pitch;
};

extern const PdfUnicodeFontData pdf_font_UnicodeSans;
extern const PdfUnicodeFontData pdf_font_UnicodeMono;

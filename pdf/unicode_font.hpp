// The Unicode fonts of the printouts.
//
// A letter that the fonts of a text block cannot draw (è ñ œ ¿ € © in the
// Latin-2 fonts, Cyrillic outside the Russian UI, ğ ŵ Ω in any) is drawn by
// its glyph in one of two TrueType fonts: KalmitorMono beside the fixed-pitch
// fonts, so that the columns of the text printouts stay in place, and
// KalmitorSans beside every other text font (a letter the one lacks is taken
// from the other).  A document embeds such a font only when one of its pages
// uses it, as a Type0 font (Identity-H, glyph Ids as codes) with just the
// glyphs the pages drew and a ToUnicode map, so that text extraction gives
// the letters back as typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class PdfUnicodeFace { sans, mono };
inline constexpr int kPdfUnicodeFaces = 2;

// The face that stands beside a font resource of the pages: mono for
// CourierNewL2 and the standard Courier fonts F0-F3, sans for the other text
// fonts; false for the symbol fonts F8 and F13, which hold no letters.
bool pdf_unicode_face_of(const char* font, PdfUnicodeFace* face);
// The font's resource name ("UnicodeSans", "UnicodeMono").
const char* pdf_unicode_resource(PdfUnicodeFace face);
// The glyph Id of a character; 0 when the font has no glyph for it.
int pdf_unicode_glyph(PdfUnicodeFace face, unsigned code);
// The width of a glyph in thousandths of the font size.
int pdf_unicode_width(PdfUnicodeFace face, int glyph);

// The glyphs the pages of the document being written use, by face, each
// with the character it was first drawn for (what text extraction gives).
// The font step of the writer empties them; the page builder adds each glyph
// it draws.
void pdf_unicode_clear();
void pdf_unicode_use(PdfUnicodeFace face, int glyph, unsigned code);
// The glyph Ids used, ascending (glyph 0 is not counted); empty when the
// pages did not use the face.
std::vector<int> pdf_unicode_used(PdfUnicodeFace face);

// The TrueType font of those glyphs (and glyph 0): every other glyph is
// empty, so that each keeps its Id.
std::string pdf_unicode_subset(PdfUnicodeFace face, const std::vector<int>& glyphs);
// The ToUnicode CMap of the glyphs: each glyph Id as its character.
std::string pdf_unicode_to_unicode(PdfUnicodeFace face, const std::vector<int>& glyphs);
// The W array of the glyphs' widths ("[3 [278] 17 [556 556] ]").
std::string pdf_unicode_w_array(PdfUnicodeFace face, const std::vector<int>& glyphs);
// The six capital letters that tag a subset, the same for the same glyphs.
std::string pdf_unicode_subset_tag(PdfUnicodeFace face, const std::vector<int>& glyphs);

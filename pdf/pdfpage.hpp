// Page content of PDF printouts.
//
// A page is built as text of PDF operators in actPdfContents, which the
// document writer copies into the file between pages.  Callers give y
// downwards from the top edge of mediaBox.  Text and rectangles take x from
// the left edge, shifted by PDF.margin + 20 to the right and PDF.margin
// down; images take x leftwards from the right edge to the image's right side.
//
// Texts are Windows-1250 (Cyrillic letters UTF-8 in the Russian UI) with LF
// between lines; a letter Windows-1250 lacks is a character reference
// (lib/codepage.hpp), and &#169; &#8222; &#8211; &#8221; read as c, ", - and ".
// They reach the page in the code page of the font that draws them:
// ISO-8859-2 in the embedded CourierNewL2 and ArialL2, Windows-1250 in the
// standard text fonts (F0-F7, F9-F12), whose companions (pdf_western_font)
// draw the Western European letters Windows-1250 lacks; in the Russian UI
// Cyrillic letters are written as one-byte codes of the font Cyrylica.  Any
// other letter, which none of these fonts holds, is drawn by its glyph in the
// Unicode font beside the given one (pdf/unicode_font.hpp), in every UI
// language; only a character that font lacks too becomes a look-alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_reply.hpp"

// The content of the page being built.
extern std::string actPdfContents;

// Empties the page content.
int initActPdfContents();

int addRectangle(std::string& buf, int x, int y, int w, int h);
int addFont(std::string& buf, const char* font, int size);
int textPositon(std::string& buf, int dx, int dy);
int setTextLeading(std::string& buf, int leading);

// Image /Im<n> scaled to w x h points, its right side x points from the right
// edge and its top y points below the top edge.
int pdf_append_img(int n, int x, int y, int w, int h);
int pdf_append_img_scale(int n, float x, float y, float w, float h, float b, float c);
// The logo /Im0 at half its pixel size, offset points further down.
int pdf_append_img_logo(int offset);

// A text block at x, y in the font and size given (see the .cpp).
int pdfContentsAppendText(std::string& buf, const char* text, int x, int y, const char* font,
                          int size);
// The block at x + (width - length x size / 2) / 2: each character reckoned
// half the font size wide.
int pdfContentsAppendTextCenter(std::string& buf, const char* text, int x, int y,
                                const char* font, int size, int width);
// The text broken before the character that would make a line wider than
// max_width tenths of the font size, at most max_lines lines, as one block.
int pdfContentsAppendTextDivide(std::string& buf, const char* text, int x, int y,
                                const char* font, int size, int max_width, int max_lines);
// Width of the text in thousandths of the font size, by the widths of the
// glyphs that draw it beside ArialL2: the ArialL2 widths of its letters
// without diacritics, the Cyrylica widths of the Russian UI's letters, the
// KalmitorSans widths of every letter the Latin-2 fonts lack (a letter kept
// as its character reference or as UTF-8 counts once), and a look-alike's
// for a character no font holds.
int pdf_text_width(const char* text);
// The text broken at blanks into lines no wider than width points at the
// size given, by pdf_text_width (a word wider than that has a line of its
// own).
std::string pdf_text_wrapped(const std::string& text, int size, int width);
// The same for a text that may hold line ends and long words: each of its
// lines broken at blanks as above, and a word wider than width broken between
// its letters (never inside one), so that no line is wider than width.
std::string pdf_text_wrapped_within(const std::string& text, int size, int width);

// The text broken at blanks into lines, the first at most first_width
// columns wide, the others at most next_width, as the font given draws it:
// a column is a character of a fixed-pitch font (CourierNewL2, the Courier
// fonts F0-F3), half the font size in a proportional one.  Every character
// counts as wide as the glyph that draws it, a letter of the Unicode font
// beside the given one (pdf/unicode_font.hpp) or of Cyrylica as well as one
// of the font itself, whether it is kept as a byte, as UTF-8 or as its
// character reference.  A word wider than a line keeps a line of its own.
// Without keep_lf every control byte and blank may end a line and the
// text's line ends become blanks; with keep_lf only blanks and tabs end
// lines and the text's own line ends stay.
std::string pdf_text_divided(std::string_view text, int first_width, int next_width, const char* font,
                             bool keep_lf = false);

// The font of the pages of fixed-width text lines.
inline constexpr char kPdfTextPageFont[] = "CourierNewL2";

// Empties the page and fills it with one page of fixed-width text lines
// (kPdfTextPageFont).
int makePdfContents(const char* text);

// Writes the page texts as "wydruk.pdf" in the working directory and appends
// its bytes to the server's reply (reply is the reply buffer send_buf, whose
// length is *reply_len; nothing is appended when reply is null).  Sets the
// server's binary-reply flag on every call.  0; -1 when the file cannot be
// written, -2 when it cannot be read back (the reply is then left as it
// was), PDF_REPLY_TOO_BIG (-3) when it does not fit into the reply, which is
// then a page that says so.
int pdf_file(char* reply, int* reply_len, const char* const* page_texts, int n);
int pdf_file(char* reply, int* reply_len, const std::vector<std::string>& page_texts);

// Writes the page texts as "wydruk.pdf" and gives its bytes; 0, -1 or -2 as
// pdf_file.
int pdf_file_bytes(const char* const* page_texts, int n, std::string& bytes);

// Prepares the print command for a file and starts nothing; 0.
int spawnv_print(const char* path);
// Starts the print command for the file without waiting; its process id, or
// -1 when it cannot be started.
int spawnv_print1(const char* path);

/*
 * Records, for each of the two faces, the glyphs the pages drew, and builds the parts of an
 * embedded Unicode font from the static tables of `pdf_fonts.hpp`: a TrueType subset, a ToUnicode
 * CMap, a W width array and a subset tag. `pdf_unicode_clear` empties the record,
 * `pdf_unicode_use` adds to it, and `pdf_unicode_used` reads it back as ascending glyph Ids. The
 * builders work from a glyph list of that kind, and `pdf_unicode_to_unicode` also reads the record
 * for each glyph's character. The subset leaves every glyph at its own Id, so glyph Ids used as
 * codes stay valid.
 */
#include "pdf/unicode_font.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>

#include "pdf/appendf.hpp"
#include "pdf/pdf_fonts.hpp"

namespace {

// Any face other than mono takes the sans data.
const PdfUnicodeFontData& data(PdfUnicodeFace face) {
  return face == PdfUnicodeFace::mono ? pdf_font_UnicodeMono : pdf_font_UnicodeSans;
}

// Slot in `used`: sans 0, mono 1, within `kPdfUnicodeFaces`.
int index(PdfUnicodeFace face) { return face == PdfUnicodeFace::mono ? 1 : 0; }

// The glyphs of the document being written, each with the character it was
// drawn for, by face.
std::array<std::map<int, unsigned>, kPdfUnicodeFaces> used;

// The lowest character of each glyph, for a glyph drawn for none.
unsigned first_code(PdfUnicodeFace face, int glyph) {
  const PdfUnicodeFontData& f = data(face);
  // A result of 0 means no character maps to the glyph, and the CMap then leaves the glyph out.
  unsigned best = 0;
  for (int i = 0; i < f.map_count; ++i)
    if (f.map[i].glyph == glyph && (best == 0 || f.map[i].code < best)) best = f.map[i].code;
  return best;
}

// Big-endian, as TrueType stores numbers; only the low 16 bits of v are written.
void put16(std::string& out, unsigned v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void put32(std::string& out, uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}

// Patches four bytes already in out, big-endian, without changing its size.
void set32(std::string& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// The TrueType checksum: the sum of the big-endian 32-bit words, the last
// one filled with zeros.
uint32_t checksum(const char* p, std::size_t n) {
  // Example: the bytes 01 02 03 04 05 give the words 0x01020304 and 0x05000000; the sum wraps
  // modulo 2^32.
  uint32_t sum = 0;
  for (std::size_t i = 0; i < n; i += 4) {
    uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < n ? static_cast<unsigned char>(p[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

std::vector<bool> kept(const PdfUnicodeFontData& f, const std::vector<int>& glyphs) {
  // Ids outside 1 to glyphs-1 are ignored.
  std::vector<bool> keep(static_cast<std::size_t>(f.glyphs), false);
  keep[0] = true;  // .notdef
  for (int g : glyphs)
    if (g > 0 && g < f.glyphs) keep[static_cast<std::size_t>(g)] = true;
  return keep;
}

}  // namespace

// A null name counts as empty, which gets sans.
bool pdf_unicode_face_of(const char* font, PdfUnicodeFace* face) {
  const std::string_view f = font ? font : "";
  if (f == "F8" || f == "F13") return false;
  const bool mono = f == "CourierNewL2" || f == "F0" || f == "F1" || f == "F2" || f == "F3";
  *face = mono ? PdfUnicodeFace::mono : PdfUnicodeFace::sans;
  return true;
}

const char* pdf_unicode_resource(PdfUnicodeFace face) {
  return face == PdfUnicodeFace::mono ? "UnicodeMono" : "UnicodeSans";
}

// The binary search needs the map in ascending code order.
int pdf_unicode_glyph(PdfUnicodeFace face, unsigned code) {
  const PdfUnicodeFontData& f = data(face);
  const PdfUnicodeGlyph* end = f.map + f.map_count;
  const PdfUnicodeGlyph* it =
      std::lower_bound(f.map, end, code, [](const PdfUnicodeGlyph& g, unsigned c) { return g.code < c; });
  return it != end && it->code == code ? it->glyph : 0;
}

int pdf_unicode_width(PdfUnicodeFace face, int glyph) {
  const PdfUnicodeFontData& f = data(face);
  // An Id out of range has width 0.
  return glyph >= 0 && glyph < f.glyphs ? f.widths[glyph] : 0;
}

void pdf_unicode_clear() {
  for (auto& u : used) u.clear();
}

void pdf_unicode_use(PdfUnicodeFace face, int glyph, unsigned code) {
  // `emplace` keeps the code of the first drawing of a glyph; glyph 0 and out-of-range Ids are not
  // recorded.
  if (glyph > 0 && glyph < data(face).glyphs) used[static_cast<std::size_t>(index(face))].emplace(glyph, code);
}

std::vector<int> pdf_unicode_used(PdfUnicodeFace face) {
  std::vector<int> out;
  // `std::map` iterates by key, so the Ids come out ascending.
  for (const auto& [glyph, code] : used[static_cast<std::size_t>(index(face))]) out.push_back(glyph);
  return out;
}

std::string pdf_unicode_subset(PdfUnicodeFace face, const std::vector<int>& glyphs) {
  const PdfUnicodeFontData& f = data(face);
  const std::vector<bool> keep = kept(f, glyphs);

  // loca is the long format: one 32-bit offset per glyph, then the end offset. A dropped glyph
  // repeats the offset of the next one, giving it zero length.
  std::string glyf, loca;
  for (int g = 0; g < f.glyphs; ++g) {
    put32(loca, static_cast<uint32_t>(glyf.size()));
    if (!keep[static_cast<std::size_t>(g)]) continue;
    // Source offsets come from the stored loca; each glyph is padded so that every offset stays a
    // multiple of 4.
    glyf.append(reinterpret_cast<const char*>(f.glyf) + f.loca[g], f.loca[g + 1] - f.loca[g]);
    while (glyf.size() % 4 != 0) glyf += '\0';
  }
  put32(loca, static_cast<uint32_t>(glyf.size()));

  struct Table {
    std::string tag;
    std::string_view bytes;
  };
  std::vector<Table> tables = {{"glyf", glyf}, {"loca", loca}};
  for (int i = 0; i < f.table_count; ++i)
    tables.push_back({f.tables[i].tag, {reinterpret_cast<const char*>(f.tables[i].data),
                                        static_cast<std::size_t>(f.tables[i].length)}});
  // The table directory must be sorted by tag; string comparison orders the tags bytewise.
  std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });

  const unsigned n = static_cast<unsigned>(tables.size());
  // power is the largest power of two not above n, and log is its exponent. For n = 10: power 8,
  // log 3, searchRange 128, rangeShift 32.
  unsigned power = 1, log = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  std::string out;
  put32(out, 0x00010000);
  put16(out, n);
  put16(out, power * 16);
  put16(out, log);
  put16(out, n * 16 - power * 16);
  // Table data starts after the 12-byte header and the 16-byte directory entries; each following
  // offset is rounded up to 4 to match the padding below.
  std::size_t offset = 12 + 16 * tables.size();
  std::size_t head_at = 0;
  for (const Table& t : tables) {
    out += t.tag;
    put32(out, checksum(t.bytes.data(), t.bytes.size()));
    put32(out, static_cast<uint32_t>(offset));
    put32(out, static_cast<uint32_t>(t.bytes.size()));
    // `checkSumAdjustment` lies 8 bytes into head and is set once the whole font is summed.
    if (t.tag == "head") head_at = offset;
    offset += (t.bytes.size() + 3) / 4 * 4;
  }
  for (const Table& t : tables) {
    out.append(t.bytes);
    while (out.size() % 4 != 0) out += '\0';
  }
  // The whole font sums to the magic number through head's adjustment.
  set32(out, head_at + 8, 0xB1B0AFBAu - checksum(out.data(), out.size()));
  return out;
}

std::string pdf_unicode_to_unicode(PdfUnicodeFace face, const std::vector<int>& glyphs) {
  const auto& drawn = used[static_cast<std::size_t>(index(face))];
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // Each glyph gets the character it was drawn for, otherwise its lowest mapped character; a glyph
  // with neither is left out.
  std::vector<std::pair<int, unsigned>> pairs;
  for (int g : glyphs) {
    const auto it = drawn.find(g);
    const unsigned code = it != drawn.end() ? it->second : first_code(face, g);
    if (code != 0) pairs.emplace_back(g, code);
  }
  // At most 100 entries per `beginbfchar` block, the CMap limit; 250 pairs give blocks of 100, 100
  // and 50.
  for (std::size_t i = 0; i < pairs.size(); i += 100) {
    const std::size_t end = std::min(pairs.size(), i + 100);
    kal::appendf(out, "%zu beginbfchar\n", end - i);
    for (std::size_t k = i; k < end; ++k) {
      const unsigned c = pairs[k].second;
      // A character beyond the first plane as its UTF-16 surrogate pair.
      if (c > 0xFFFF)
        kal::appendf(out, "<%04X> <%04X%04X>\n", pairs[k].first, 0xD800 + ((c - 0x10000) >> 10),
                     0xDC00 + ((c - 0x10000) & 0x3FF));
      else
        kal::appendf(out, "<%04X> <%04X>\n", pairs[k].first, c);
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

std::string pdf_unicode_w_array(PdfUnicodeFace face, const std::vector<int>& glyphs) {
  std::string out = "[";
  // For the glyphs 3, 17 and 18, the run breaks at 17 because 17 is not 4, giving "3 [278] 17 [556
  // 556]".
  for (std::size_t i = 0; i < glyphs.size();) {
    // A run of consecutive glyph Ids shares one start.
    std::size_t end = i + 1;
    while (end < glyphs.size() && glyphs[end] == glyphs[end - 1] + 1) ++end;
    kal::appendf(out, "%d [", glyphs[i]);
    for (std::size_t k = i; k < end; ++k) kal::appendf(out, k > i ? " %d" : "%d", pdf_unicode_width(face, glyphs[k]));
    out += "] ";
    i = end;
  }
  return out + "]";
}

std::string pdf_unicode_subset_tag(PdfUnicodeFace face, const std::vector<int>& glyphs) {
  // 32-bit FNV-1a over the face index and the four bytes of each glyph Id, low byte first, so the
  // same face and glyphs always give the same tag.
  uint32_t h = 2166136261u;
  auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 16777619u;
    }
  };
  mix(static_cast<uint32_t>(index(face)));
  for (int g : glyphs) mix(static_cast<uint32_t>(g));
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    // Six base-26 digits of the hash, lowest first, written as capital letters.
    tag += static_cast<char>('A' + h % 26);
    h /= 26;
  }
  return tag;
}

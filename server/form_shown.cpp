/*
 * Writes and reads a comma-separated list of form fields: each name and value is percent-escaped,
 * and a mark after the name says whether a value follows (':', or '^' for a box) or the field was
 * typed ('!'), absent ('~') or secret ('*'). Offer entries, which begin with an escaped '=', carry
 * the values a field was offered, joined by '|', or '~' for any; form_shown_offers reads only
 * these and form_shown_read skips them. A list can be sealed with a keyed BLAKE2b MAC appended as
 * ",$" and hex digits, and form_shown_seal_holds recomputes it over the rest. Stamp names
 * ("#table.id") and fact names ("@name") are built and split here, and form_shown_same compares
 * texts while ignoring CRs.
 */
#include "server/form_shown.hpp"

#include <sodium.h>

#include <array>
#include <cstdlib>

#include "lib/codepage.hpp"
#include "server/form_values.hpp"

namespace kal {
namespace {

// The field is no text typed into a form: only the request's own bound
// holds it.
[[maybe_unused]] const bool kLimitKnown = (form_text_names({{form_shown_name, form_shown_max}}), true);

// An offer's entry starts with "=", escaped.
constexpr std::string_view kOfferMark = "%3D";
// The seal: ",$" and the first bytes of the MAC as hexadecimal digits.
constexpr std::size_t kSealBytes = 16;

// Only ASCII letters, digits, '_' and '.' stay as they are; every separator (',', ':', '|', '$',
// '%' and the marks) is escaped, so none can appear inside an escaped name or value.
constexpr auto kPlain = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
  return t;
}();

bool plain(unsigned char c) { return kPlain[c]; }

// Runs of plain bytes are copied whole, then one byte becomes "%XX" in upper-case hex: "a b" gives
// "a%20b".
void put_escaped(std::string& out, std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < text.size();) {
    std::size_t run = i;
    while (run < text.size() && plain(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text, i, run - i);
    if (run == text.size()) break;
    const auto c = static_cast<unsigned char>(text[run]);
    const char escape[3] = {'%', hex[c >> 4], hex[c & 15]};
    out.append(escape, 3);
    i = run + 1;
  }
}

// Either case of hex digit is read; -1 for anything else.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of an escaped text, read as a request's value is; false when it
// is not so escaped.
bool unescaped(std::string_view text, std::string* out) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%') {
      // A raw byte that put_escaped would have escaped makes the whole text unreadable.
      if (!plain(static_cast<unsigned char>(c))) return false;
      bytes += c;
      continue;
    }
    // Two bytes must follow '%': "%4" at the end is refused.
    if (i + 2 >= text.size()) return false;
    const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  *out = utf82win(bytes);
  return true;
}

}  // namespace

// Entries keep their given order, each written as name, mark and, for a value, the value.
std::string form_shown_text(const std::vector<std::pair<std::string, shown_entry>>& entries) {
  std::string out;
  for (const auto& [name, e] : entries) {
    if (!out.empty()) out += ',';
    put_escaped(out, name);
    switch (e.how) {
      case shown_entry::kind::value:
        out += e.box ? '^' : ':';
        put_escaped(out, e.value);
        break;
      case shown_entry::kind::typed: out += '!'; break;
      case shown_entry::kind::absent: out += '~'; break;
      case shown_entry::kind::secret: out += '*'; break;
    }
  }
  return out;
}

// A malformed entry is skipped rather than failing the list; when a name appears twice, the later
// entry replaces the earlier.
std::map<std::string, shown_entry> form_shown_read(std::string_view text) {
  std::map<std::string, shown_entry> out;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    // An offer, or the seal.
    if (entry.substr(0, 3) == kOfferMark || entry.substr(0, 1) == "$") continue;
    const std::size_t mark = entry.find_first_of(":^!~*");
    // A mark at position 0 means an empty name.
    if (mark == std::string_view::npos || mark == 0) continue;
    std::string name;
    shown_entry e;
    if (!unescaped(entry.substr(0, mark), &name)) continue;
    const std::string_view rest = entry.substr(mark + 1);
    if (entry[mark] == ':' || entry[mark] == '^') {
      if (!unescaped(rest, &e.value)) continue;
      e.box = entry[mark] == '^';
    } else {
      // After '!', '~' or '*' nothing may follow, or the entry is skipped.
      if (!rest.empty()) continue;
      e.how = entry[mark] == '!'   ? shown_entry::kind::typed
              : entry[mark] == '*' ? shown_entry::kind::secret
                                   : shown_entry::kind::absent;
    }
    out[name] = std::move(e);
  }
  return out;
}

// True when some entry names a stamp (escaped "%23..." or a raw "#...") that form_shown_read would
// not take: its name does not unescape, it has no mark, or its value does not read. "#Karty.4:x"
// counts, since a raw '#' never unescapes.
bool form_shown_unread_stamp(std::string_view text) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    const std::size_t mark = entry.find_first_of(":^!~*");
    const std::string_view raw = entry.substr(0, mark);
    std::string name, value;
    const bool name_reads = mark != 0 && unescaped(raw, &name);
    // A stamp's name as written ("%23Karty.4"), or as it reads.
    const bool stamp =
        name_reads ? !name.empty() && name[0] == '#' : raw.substr(0, 1) == "#" || raw.substr(0, 3) == "%23";
    if (!stamp) continue;
    if (!name_reads || mark == std::string_view::npos) return true;
    const std::string_view rest = entry.substr(mark + 1);
    if ((entry[mark] == ':' || entry[mark] == '^') ? !unescaped(rest, &value) : !rest.empty()) return true;
  }
  return false;
}

bool form_offer_any(const shown_offers& offers, std::string_view name) {
  const auto it = offers.find(std::string(name));
  return it != offers.end() && it->second.any;
}

// An offer of any value admits every value; otherwise each offered value is compared by
// form_shown_same.
bool form_offer_value(const shown_offers& offers, std::string_view name, std::string_view value) {
  const auto it = offers.find(std::string(name));
  if (it == offers.end()) return false;
  if (it->second.any) return true;
  for (const std::string& v : it->second.values)
    if (form_shown_same(v, value)) return true;
  return false;
}

std::string form_shown_offer_text(const shown_offers& offers) {
  std::string out;
  for (const auto& [name, offer] : offers) {
    // An offer with neither any nor a value is not written.
    if (!offer.any && offer.values.empty()) continue;
    if (!out.empty()) out += ',';
    out += kOfferMark;
    put_escaped(out, name);
    if (offer.any) {
      out += '~';
      continue;
    }
    out += ':';
    for (std::size_t i = 0; i < offer.values.size(); ++i) {
      if (i) out += '|';
      put_escaped(out, offer.values[i]);
    }
  }
  return out;
}

// Entries with the same name are merged by form_shown_offers into one offer, so repeated appends
// build up that field's list.
void form_shown_append_offer(std::string& text, std::string_view name, std::string_view value) {
  if (!text.empty()) text += ',';
  text += kOfferMark;
  put_escaped(text, name);
  text += ':';
  put_escaped(text, value);
}

shown_offers form_shown_offers(std::string_view text) {
  shown_offers out;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    std::string_view entry = text.substr(0, comma);
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    if (entry.substr(0, kOfferMark.size()) != kOfferMark) continue;
    entry.remove_prefix(kOfferMark.size());
    const std::size_t mark = entry.find_first_of(":~");
    std::string name;
    if (mark == std::string_view::npos || mark == 0 || !unescaped(entry.substr(0, mark), &name)) continue;
    shown_offer& offer = out[name];
    if (entry[mark] == '~') {
      // "~" means any only when nothing follows it.
      if (mark + 1 == entry.size()) offer.any = true;
      continue;
    }
    std::string_view rest = entry.substr(mark + 1);
    for (;;) {
      const std::size_t bar = rest.find('|');
      std::string value;
      // A value that does not unescape is dropped; the others of the same entry are kept.
      if (unescaped(rest.substr(0, bar), &value)) offer.values.push_back(std::move(value));
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
  }
  return out;
}

namespace {

// The MAC of the text by the key's bytes (BLAKE2b keyed by them, of
// kSealBytes: a page seals a list for each of its forms and links, and
// this is the cheapest MAC of that strength the library has), as
// hexadecimal digits; "" when the key is no key.
std::string seal_of(std::string_view text, std::string_view key) {
  static_assert(kSealBytes >= crypto_generichash_BYTES_MIN && kSealBytes <= crypto_generichash_BYTES_MAX);
  // The bytes of the key last given (a page seals all its lists with one).
  static std::string digits;
  static unsigned char k[crypto_generichash_KEYBYTES];
  if (key != digits) {
    digits.clear();
    // The key must be exactly twice crypto_generichash_KEYBYTES hex digits; otherwise "" is
    // returned and no seal is made.
    if (key.size() != 2 * sizeof k) return "";
    for (std::size_t i = 0; i < sizeof k; ++i) {
      const int hi = hex_value(key[2 * i]), lo = hex_value(key[2 * i + 1]);
      if (hi < 0 || lo < 0) return "";
      k[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    digits = key;
  }
  unsigned char mac[kSealBytes];
  // A 16-byte MAC, written below as 32 lower-case hex digits.
  crypto_generichash(mac, sizeof mac, reinterpret_cast<const unsigned char*>(text.data()), text.size(), k, sizeof k);
  static const char hex[] = "0123456789abcdef";
  std::string out(2 * kSealBytes, '0');
  for (std::size_t i = 0; i < kSealBytes; ++i) {
    out[2 * i] = hex[mac[i] >> 4];
    out[2 * i + 1] = hex[mac[i] & 15];
  }
  return out;
}

}  // namespace

std::string form_shown_sealed(std::string_view text, std::string_view key) {
  const std::string seal = seal_of(text, key);
  std::string out;
  out.reserve(text.size() + 2 + seal.size());
  out += text;
  // With an unusable key the text is returned without a seal.
  if (!seal.empty()) out += ",$", out += seal;
  return out;
}

bool form_shown_seal_holds(std::string_view text, std::string_view key) {
  // ",$" plus 32 digits: 34 bytes.
  constexpr std::size_t kTail = 2 + 2 * kSealBytes;
  if (text.size() < kTail || text.substr(text.size() - kTail, 2) != ",$") return false;
  // The MAC covers everything before ",$".
  const std::string seal = seal_of(text.substr(0, text.size() - kTail), key);
  const std::string_view given = text.substr(text.size() - 2 * kSealBytes);
  // sodium_memcmp compares in time that does not depend on where the bytes differ; an unusable key
  // never holds.
  return !seal.empty() && sodium_memcmp(seal.data(), given.data(), seal.size()) == 0;
}

// "Karty" and 4 give "#Karty.4".
std::string form_shown_stamp_name(std::string_view table, unsigned long id) {
  return "#" + std::string(table) + "." + std::to_string(id);
}

// rfind lets the table name hold dots; dot below 2 rules out an empty table, and more than 10
// digits are refused.
bool form_shown_stamp_of(std::string_view name, std::string* table, unsigned long* id) {
  if (name.size() < 4 || name[0] != '#') return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < 2 || dot + 1 == name.size()) return false;
  const std::string digits(name.substr(dot + 1));
  for (const char c : digits)
    if (c < '0' || c > '9') return false;
  if (digits.size() > 10) return false;
  *table = std::string(name.substr(1, dot - 1));
  *id = std::strtoul(digits.c_str(), nullptr, 10);
  return true;
}

std::string form_shown_fact_name(std::string_view name) { return "@" + std::string(name); }

// CRs are skipped anywhere on both sides, so "a\r\nb" equals "a\nb".
bool form_shown_same(std::string_view shown, std::string_view carried) {
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < shown.size() && shown[i] == '\r') ++i;
    while (j < carried.size() && carried[j] == '\r') ++j;
    if (i == shown.size() || j == carried.size()) return i == shown.size() && j == carried.size();
    if (shown[i] != carried[j]) return false;
    ++i, ++j;
  }
}

}  // namespace kal

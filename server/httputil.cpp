/*
 * Turns a request held as text into key/value tables and does the URL coding they need.
 * parse_request files the request line, the headers and the body into one table. parse_address
 * splits that request line into a path and a query, and parse_params decodes the query's pairs
 * into a second table; it can do the same for a body. The local decode helpers record, in one
 * function-static list, each name whose value held "%00". kal::params_nul_forget empties that list
 * and kal::params_with_nul reads it, so the list covers every parse_params call between the two.
 */
#include "server/httputil.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/codepage.hpp"
#include "lib/vtab_lang.hpp"

namespace {

// Returns -1 for every other character, the terminating NUL included, so callers can test r[1] and
// then r[2] without reading past a text's end.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One list for the whole program, built on first use; parse_params adds to it and the kal
// functions below read and clear it.
std::vector<std::string>& nul_names() {
  static std::vector<std::string> names;
  return names;
}

// URL-decodes a token and cuts it at a decoded NUL, as a C string would.
void decode(std::string& token) {
  URLDecode(token.data());
  // URLDecode ends the decoded text with a NUL but the string keeps its old size; strlen finds the
  // first NUL, so "a%00b" ends as "a".
  token.resize(std::strlen(token.c_str()));
}

// The same for a request's value, noting the name of one that held a NUL.
// Every "%" either starts an escape or is dropped (no hexadecimal digit is
// a "%"), so the value held a NUL exactly when the token holds "%00".
void decode(std::string& token, const std::string& name) {
  if (token.find("%00") != std::string::npos) {
    std::vector<std::string>& names = nul_names();
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  decode(token);
}

// Goes through c_str, so the table gets the text only up to its first NUL.
void put(hashtbl* table, const std::string& key, const std::string& value) {
  hashtbl_put(table, key.c_str(), value.c_str());
}

}  // namespace

bool http_server_key(const char* name) {
  // Compares case-sensitively; parse_request lowers a header name before asking, so "Params:" is
  // caught too.
  return name && (std::strcmp(name, "address0") == 0 || std::strcmp(name, "address") == 0 ||
                  std::strcmp(name, "params") == 0);
}

int parse_request(hashtbl* table, const char* text) {
  if (!text) text = "";
  hashtbl_put(table, "params", "");

  // The request line.
  const char* p = text;
  std::string token;
  // CRs are skipped, so a CR LF line end and a bare LF give the same token.
  for (; *p && *p != '\n'; ++p)
    if (*p != '\r') token += *p;
  put(table, "address0", token);
  if (*p == '\n') ++p;

  // Header lines "Name: value"; the line end stores a pair.
  token.clear();
  std::string name;
  bool in_value = false;
  bool just_stored = false;
  for (; *p; ++p) {
    const char c = *p;
    if (c == '\r') continue;
    // Only the first colon of a line starts the value; later ones, as in "Host: x:80", stay in it.
    if (c == ':' && !in_value) {
      name = token;
      token.clear();
      in_value = true;
      just_stored = false;
    } else if (c == '\n' && !just_stored) {
      std::string key = name;
      vtab_to_lowlangs_cp1250(key.data());
      if (http_server_key(key.c_str()))
        std::printf("parse_request() header '%s' ignored: the server's own key\n", key.c_str());
      else
        put(table, key, token.empty() || token[0] != ' ' ? token : token.substr(1));
      token.clear();
      in_value = false;
      just_stored = true;
    } else if (c == '\n' && token.empty()) {
      // The blank line that ends the head: everything from its line end on
      // is the body, colons included.
      token += '\n';
      for (++p; *p; ++p)
        if (*p != '\r') token += *p;
      break;
    } else {
      token += c;
    }
  }
  // For "GET / HTTP/1.1\r\nHost: x\r\n\r\nbody" this stores "\nbody".
  put(table, "params", token);
  return 0;
}

int parse_address(hashtbl* http_table, hashtbl* params_table, const char* line) {
  if (!line) line = "";
  // The target starts after the first blank and ends at the next one or at the line's end; a line
  // with no blank gets an empty address and leaves params_table alone.
  const char* target = std::strchr(line, ' ');
  if (!target) {
    hashtbl_put(http_table, "address", "");
    return 0;
  }
  ++target;
  std::size_t len = std::strcspn(target, " ");
  std::string path(target, len);
  std::string query;
  bool has_query = false;
  // Example: "GET /a?b=1 HTTP/1.1" gives address "/a" and hands "b=1" to parse_params; without "?"
  // params_table is not touched.
  if (auto q = path.find('?'); q != std::string::npos) {
    query = path.substr(q + 1);
    path.resize(q);
    has_query = true;
  }
  put(http_table, "address", path);
  if (has_query) parse_params(params_table, query.c_str());
  return 0;
}

int parse_params(hashtbl* table, const char* text) {
  if (!text) text = "";
  std::string name, token;
  bool in_value = false;
  bool just_stored = false;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    if (c == '\r' || c == '\n') continue;
    // Only the first "=" of a pair splits it; "a=b=c" stores "b=c" under "a".
    if (c == '=' && !in_value) {
      name = token;
      token.clear();
      in_value = true;
      just_stored = false;
    } else if (c == '&' && !just_stored) {
      decode(token, name);
      put(table, name, token);
      token.clear();
      in_value = false;
      just_stored = true;
    } else if (c == '&') {
      token += '\n';
    } else {
      token += c;
    }
  }
  // The last pair has no "&" after it and is stored here.
  decode(token, name);
  put(table, name, token);
  return 0;
}

namespace kal {

const std::vector<std::string>& params_with_nul() { return nul_names(); }

void params_nul_forget() { nul_names().clear(); }

}  // namespace kal

int params_from_utf8(hashtbl* table) {
  if (!table) return -1;
  int refused = 0;
  for (std::uint32_t i = 0; i < table->size; ++i) {
    const char* value = table->values[i];
    if (!value) continue;
    bool plain = true;
    // ASCII reads the same in UTF-8, so a value made only of bytes below 0x80 is left as it is and
    // not rewritten.
    for (const char* p = value; *p && plain; ++p) plain = static_cast<unsigned char>(*p) < 0x80;
    if (plain) continue;
    std::size_t replaced = 0;
    const std::string text = utf82win(value, &replaced);
    // Key and converted text are copied out before put writes into the table these pointers came
    // from.
    const std::string key = table->keys[i];
    if (replaced > 0) {
      ++refused;
      std::printf("request variable %s: %zu byte(s) that are not UTF-8, stored as '?'\n", key.c_str(), replaced);
    }
    put(table, key, text);
  }
  return refused;
}

void URLDecode(char* text) {
  if (!text) return;
  // Plus signs become blanks before escapes are read, so "%2B" still yields a literal "+".
  SwapChar(text, '+', ' ');
  const char* r = text;
  char* w = text;
  // Each step writes at most as many bytes as it reads, so the write pointer never passes the read
  // pointer and decoding in place works.
  while (*r) {
    if (*r != '%') {
      *w++ = *r++;
    } else if (hex_digit(r[1]) >= 0 && hex_digit(r[2]) >= 0) {
      // Example: "a%41+b" becomes "aA b".
      int v = IntFromHex(r + 1);
      r += 3;
      if (v != '\r') *w++ = static_cast<char>(v);
    } else {
      ++r;  // a lone "%" is dropped
    }
  }
  *w = 0;
}

void URLEncode(char* text) { SwapChar(text, ' ', '+'); }

int IntFromHex(const char* two) {
  if (!two) return -1;
  int hi = hex_digit(two[0]);
  if (hi < 0) return -1;
  int lo = hex_digit(two[1]);
  if (lo < 0) return -1;
  // Example: "4f" gives 4*16+15 = 79. The low digit is read only after the high one passes, so a
  // NUL at two[0] stops the check.
  return hi * 16 + lo;
}

namespace kal {

std::string url_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // i + 2 < size requires both digits to lie inside the view; a "%" with fewer than two
    // characters after it, or with non-hex ones, is copied as it is.
    const int byte = (text[i] == '%' && i + 2 < text.size()) ? IntFromHex(std::string(text.substr(i + 1, 2)).c_str()) : -1;
    if (byte >= 0) {
      out += static_cast<char>(byte);
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

}  // namespace kal

void SwapChar(char* text, char from, char to) {
  if (!text) return;
  for (; *text; ++text)
    if (*text == from) *text = to;
}

std::uint32_t IP2Long(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  // Example: 192, 168, 0, 1 gives 0xC0A80001.
  return (std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | std::uint32_t{d};
}

void Long2IP(std::uint32_t n, unsigned char* a, unsigned char* b, unsigned char* c, unsigned char* d) {
  // Null output pointers are skipped, so a caller can ask for only some of the bytes.
  if (a) *a = static_cast<unsigned char>(n >> 24);
  if (b) *b = static_cast<unsigned char>(n >> 16);
  if (c) *c = static_cast<unsigned char>(n >> 8);
  if (d) *d = static_cast<unsigned char>(n);
}

int httputil_line_to_ht_params(hashtbl* table, const char* line) {
  if (!table) return -1;
  if (!line) return 0;
  int count = 0;
  std::string piece;
  // Unlike parse_params, no names are noted for a decoded NUL, and empty pieces are not counted;
  // "a=%41&&b" puts a as "A" and b as "" and returns 2.
  auto flush = [&]() {
    if (piece.empty()) return;
    std::string name = piece, value;
    if (auto eq = piece.find('='); eq != std::string::npos) {
      name = piece.substr(0, eq);
      value = piece.substr(eq + 1);
      decode(value);
    }
    put(table, name, value);
    ++count;
    piece.clear();
  };
  for (const char* p = line; *p; ++p) {
    if (*p == '\r' || *p == '\n') continue;
    if (*p == '&')
      flush();
    else
      piece += *p;
  }
  flush();
  return count;
}

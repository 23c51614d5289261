#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/hashtbl.hpp"
#include "platform/textfile.hpp"
#include "server/httputil.hpp"
#include "server/password_fields.hpp"
#include "tests/kal_mangle.hpp"

namespace {

struct Table {
  hashtbl* t;
  explicit Table(std::uint32_t n = 5000) : t(hashtbl_new(n)) {}
  ~Table() { hashtbl_delete(&t); }
  operator hashtbl*() const { return t; }
  hashtbl* operator->() const { return t; }
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairs_of(hashtbl* t) {
  Pairs out;
  for (std::uint32_t i = 0; i < t->size; ++i) out.emplace_back(t->keys[i], t->values[i]);
  return out;
}

std::string get(hashtbl* t, const char* key) {
  const char* v = hashtbl_get_ptr(t, key);
  return v ? v : "<none>";
}

std::string decoded(std::string s) {
  URLDecode(s.data());
  return s.c_str();
}

// What the server does with a request it has read whole.
struct Request {
  Table http, get_params, post_params;
  explicit Request(const std::string& text) {
    parse_request(http, text.c_str());
    parse_address(http, get_params, hashtbl_get_ptr(http, "address0"));
    parse_params(post_params, hashtbl_get_ptr(http, "params"));
  }
};

}  // namespace

TEST(HttpUtil, BrowserFormPost) {
  std::string raw;
  ASSERT_EQ(kal::read_file(KAL_SOURCE_DIR "/tests/data/browser_post.bin", raw), 0);
  const std::string body =
      "s=3&nazwa=%A3%F3d%BC+Serwis+%26+Syn&opis=linia+1%0D%0Alinia+2%3A+50%25+taniej&kod=a%3Db%26c%2Bd&x=1&x=2"
      "&pusty=&n_12=Zapisz";
  ASSERT_EQ(raw.substr(raw.size() - body.size()), body);

  Request r(raw);
  EXPECT_EQ(get(r.http, "address0"), "POST /index.html?s=3&sess_code=k7Q2 HTTP/1.1");
  EXPECT_EQ(get(r.http, "address"), "/index.html");
  EXPECT_EQ(get(r.http, "content-length"), "122");
  EXPECT_EQ(get(r.http, "content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(get(r.http, "host"), "127.0.0.1:18431");
  EXPECT_EQ(get(r.http, "sec-ch-ua"), "\"Not:A-Brand\";v=\"8\", \"Chromium\";v=\"156\"");
  EXPECT_EQ(get(r.http, "params"), "\n" + body);
  EXPECT_EQ(get(r.http, "Host"), "<none>");

  EXPECT_EQ(pairs_of(r.get_params), (Pairs{{"s", "3"}, {"sess_code", "k7Q2"}}));
  // Values arrive as the page's ISO-8859-2 bytes; the textarea's CR LF loses
  // its CR.
  EXPECT_EQ(pairs_of(r.post_params), (Pairs{{"kod", "a=b&c+d"},
                                            {"nazwa", "\xA3\xF3" "d\xBC Serwis & Syn"},
                                            {"n_12", "Zapisz"},
                                            {"opis", "linia 1\nlinia 2: 50% taniej"},
                                            {"pusty", ""},
                                            {"s", "3"},
                                            {"x", "2"}}));
}

TEST(HttpUtil, RequestParsedBeforeAndAfterTheBodyArrives) {
  const std::string head =
      "POST /a HTTP/1.0\r\nContent-Length: 12\r\nX-Dup: one\r\nx-dup:two\r\nHost: h:80\r\n"
      "X-\xA3\xD3" "D\xAF: tak\r\n\r\n";
  Table http;
  parse_request(http, head.c_str());
  EXPECT_EQ(pairs_of(http), (Pairs{{"address0", "POST /a HTTP/1.0"},
                                   {"content-length", "12"},
                                   {"host", "h:80"},
                                   {"params", "\n"},
                                   {"x-dup", "two"},
                                   {"x-\xB3\xF3" "d\xBF", "tak"}}));
  // The second pass sees the body; a colon in it does not cut it.
  parse_request(http, (head + "a=x:y&b=2\r\nc=3").c_str());
  EXPECT_EQ(get(http, "params"), "\na=x:y&b=2\nc=3");
  EXPECT_EQ(http->size, 6u);
  Table post;
  parse_params(post, get(http, "params").c_str());
  EXPECT_EQ(pairs_of(post), (Pairs{{"a", "x:y"}, {"b", "2c=3"}}));
}

TEST(HttpUtil, RequestLineOnlyAndEmptyText) {
  Table http;
  parse_request(http, "GET / HTTP/1.1");
  EXPECT_EQ(pairs_of(http), (Pairs{{"address0", "GET / HTTP/1.1"}, {"params", ""}}));
  Table empty;
  parse_request(empty, nullptr);
  EXPECT_EQ(pairs_of(empty), (Pairs{{"address0", ""}, {"params", ""}}));
}

TEST(HttpUtil, ParamsSplitting) {
  struct Case {
    const char* text;
    Pairs expected;
    std::vector<std::string> nul = {};  // the names whose values held a NUL byte
  } cases[] = {
      {"a=1&b=x%3Dy+z", {{"a", "1"}, {"b", "x=y z"}}},
      {"a=1&b", {{"a", "b"}}},
      {"", {{"", ""}}},
      {"alone", {{"", "alone"}}},
      {"k=a=b", {{"k", "a=b"}}},
      {"x=1&x=2&x=3", {{"x", "3"}}},
      {"v=%41%2", {{"v", "A2"}}},
      {"v=a%0Db&w=c%0D%0Ad", {{"v", "ab"}, {"w", "c\nd"}}},
      {"n%20a+me=v%20w", {{"n%20a+me", "v w"}}},
      {"a=1\r\n&b=2\r\n", {{"a", "1"}, {"b", "2"}}},
      {"a=1&&b=2", {{"a", "1"}, {"\nb", "2"}}},
      {"a=1&b&c", {{"a", "b\nc"}}},
      {"v=%E6%b9", {{"v", "\xE6\xB9"}}},
      // A value is kept up to a NUL byte and its name noted; "%2500" is the
      // text "%00", a "%" that starts no escape is dropped.
      {"v=x%00y", {{"v", "x"}}, {"v"}},
      {"a=%2500&b=%%00&c=%000&d=%0&e=%00", {{"a", "%00"}, {"b", ""}, {"c", ""}, {"d", "0"}, {"e", ""}}, {"b", "c", "e"}},
  };
  for (const auto& c : cases) {
    Table t;
    kal::params_nul_forget();
    EXPECT_EQ(parse_params(t, c.text), 0);
    EXPECT_EQ(pairs_of(t), c.expected) << c.text;
    EXPECT_EQ(kal::params_with_nul(), c.nul) << c.text;
  }
  // Noted until the next request, the query's and the body's alike.
  Table query, body;
  kal::params_nul_forget();
  parse_params(query, "q=%00");
  parse_params(body, "b=%00&q=1");
  EXPECT_EQ(kal::params_with_nul(), (std::vector<std::string>{"q", "b"}));
  kal::params_nul_forget();
  EXPECT_TRUE(kal::params_with_nul().empty());
  Table t;
  parse_params(t, nullptr);
  EXPECT_EQ(pairs_of(t), (Pairs{{"", ""}}));
}

// The values of a form (UTF-8) become the program's text; names stay, a
// character Windows-1250 lacks becomes its character reference, and a value
// with bytes that are not UTF-8 says so on the console.
TEST(HttpUtil, ParamsFromUtf8) {
  Table t;
  parse_params(t, "n_67=Zatwierd%C5%BA&nazwa=%C5%81%C3%B3d%C5%BA+%F0%9F%98%80+Cr%C3%A8me&n%C3%B3=%C3%B3&plain=a%2Bb"
                  "&old=Gda%F1sk");
  testing::internal::CaptureStdout();
  EXPECT_EQ(params_from_utf8(t), 1);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(pairs_of(t), (Pairs{{"nazwa", "\xA3\xF3" "d\x9F &#128512; Cr&#232;me"},
                                {"n_67", "Zatwierd\x9F"},
                                {"n%C3%B3", "\xF3"},
                                {"old", "Gda?sk"},
                                {"plain", "a+b"}}));
  EXPECT_EQ(console, "request variable old: 1 byte(s) that are not UTF-8, stored as '?'\n");
  EXPECT_EQ(params_from_utf8(nullptr), -1);
}

TEST(HttpUtil, LongValuesAndManyParameters) {
  // A value far longer than any fixed work buffer arrives whole.
  std::string big(150000, 'q');
  Table t;
  parse_params(t, ("memo=" + big + "&n=1").c_str());
  EXPECT_EQ(get(t, "memo"), big);
  EXPECT_EQ(get(t, "n"), "1");

  // 5,000 fields fill a request table; one more finds it full.
  std::string body;
  for (int i = 5000; i >= 0; --i) {
    body += 'f';
    body += std::to_string(i);
    body += '=';
    body += std::to_string(i * 3);
    body += '&';
  }
  body.pop_back();
  Table post(5000);
  parse_params(post, body.c_str());
  ASSERT_EQ(post->size, 5000u);
  EXPECT_EQ(get(post, "f1"), "3");
  EXPECT_EQ(get(post, "f4999"), "14997");
  EXPECT_EQ(get(post, "f0"), "<none>");
}

TEST(HttpUtil, Address) {
  struct Case {
    const char* line;
    const char* address;
    Pairs query;
  } cases[] = {
      {"GET /x.csv?n_8=1 HTTP/1.1", "/x.csv", {{"n_8", "1"}}},
      {"GET / HTTP/1.1", "/", {}},
      {"GET /a%20b?c=%20 HTTP/1.1", "/a%20b", {{"c", " "}}},
      {"GET /a?b=1?c=2 HTTP/1.1", "/a", {{"b", "1?c=2"}}},
      {"GET /p? HTTP/1.1", "/p", {{"", ""}}},
      {"GET /noversion", "/noversion", {}},
      {"GET", "", {}},
      {"", "", {}},
      {nullptr, "", {}},
  };
  for (const auto& c : cases) {
    Table http, params;
    EXPECT_EQ(parse_address(http, params, c.line), 0);
    EXPECT_EQ(pairs_of(http), (Pairs{{"address", c.address}})) << (c.line ? c.line : "NULL");
    EXPECT_EQ(pairs_of(params), c.query) << (c.line ? c.line : "NULL");
  }
}

// The console's copy of a request line or a link shows every password
// field's value as "***", and everything else as it was.
TEST(HttpUtil, PasswordsMaskedInAQuery) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"GET /p.htm?n_6=l&user_pass=Tajne%201&x=2 HTTP/1.1", "GET /p.htm?n_6=l&user_pass=***&x=2 HTTP/1.1"},
      {"GET /p.htm?user_pass=a&Users_user_passwd=b HTTP/1.1", "GET /p.htm?user_pass=***&Users_user_passwd=*** HTTP/1.1"},
      {"POST /p.htm?Users_user_passwd=a%26b HTTP/1.1", "POST /p.htm?Users_user_passwd=*** HTTP/1.1"},
      {"GET /p.htm?user%5Fpass=x HTTP/1.1", "GET /p.htm?user%5Fpass=*** HTTP/1.1"},
      {"GET /p.htm?user_pass= HTTP/1.1", "GET /p.htm?user_pass= HTTP/1.1"},
      {"GET /p.htm?user_pass=x", "GET /p.htm?user_pass=***"},
      {"GET /p.htm?b=1?user_pass=x&user_pass=y HTTP/1.1", "GET /p.htm?b=1?user_pass=x&user_pass=*** HTTP/1.1"},
      {"GET /p.htm?user_password=x&my_user_pass=y&user_pass HTTP/1.1",
       "GET /p.htm?user_password=x&my_user_pass=y&user_pass HTTP/1.1"},
      {"GET /user_pass=x HTTP/1.1", "GET /user_pass=x HTTP/1.1"},
      {"http://other/?user_pass=x", "http://other/?user_pass=***"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kal::password_masked(c.in), c.out) << c.in;
}

TEST(HttpUtil, UrlCoding) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a+b", "a b"},  {"%41%2", "A2"},   {"100%", "100"},     {"%%41", "A"},      {"%2B", "+"},
      {"%2b%2F", "+/"}, {"x%0Dy", "xy"},  {"%zz", "zz"},       {"%4", "4"},        {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.in), c.out) << c.in;
  URLDecode(nullptr);

  char text[] = "a b  c&d";
  URLEncode(text);
  EXPECT_STREQ(text, "a+b++c&d");
  SwapChar(text, '+', '_');
  EXPECT_STREQ(text, "a_b__c&d");

  EXPECT_EQ(IntFromHex("4a"), 0x4a);
  EXPECT_EQ(IntFromHex("FF"), 255);
  EXPECT_EQ(IntFromHex("0g"), -1);
  EXPECT_EQ(IntFromHex("4"), -1);
}

TEST(HttpUtil, AddressNumbers) {
  EXPECT_EQ(IP2Long(127, 0, 0, 1), 0x7F000001u);
  EXPECT_EQ(IP2Long(192, 168, 10, 254), 0xC0A80AFEu);
  unsigned char a, b, c, d;
  Long2IP(0xC0A80AFEu, &a, &b, &c, &d);
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{192, 168, 10, 254}));
}

TEST(HttpUtil, LineToParams) {
  Table t;
  EXPECT_EQ(httputil_line_to_ht_params(t, "a=1&b=x%20y+z&flag&&k=v=w&e=\r\n"), 5);
  EXPECT_EQ(pairs_of(t), (Pairs{{"a", "1"}, {"b", "x y z"}, {"e", ""}, {"flag", ""}, {"k", "v=w"}}));
  EXPECT_EQ(httputil_line_to_ht_params(nullptr, "a=1"), -1);
  EXPECT_EQ(httputil_line_to_ht_params(t, nullptr), 0);
}

namespace {

std::string percent_encoded(const std::string& value) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

}  // namespace

// Random forms, posted as a browser encodes them, under random headers and
// query strings: every value comes back byte for byte (a decoded CR aside),
// the last of a name winning.
TEST(HttpUtilFuzz, EncodedFormsComeBackAsSent) {
  kal::test::Rng rng(42);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::map<std::string, std::string> sent;
    std::string body;
    const std::size_t fields = 1 + rng.below(30);
    for (std::size_t i = 0; i < fields; ++i) {
      std::string name = "f" + std::to_string(rng.below(12));
      std::string value;
      const std::size_t length = rng.below(i % 7 == 0 ? 3000 : 40);
      for (std::size_t k = 0; k < length; ++k) value += rng.byte();
      std::string expected;
      for (const char c : value)
        if (c != '\r') expected += c;
      sent[name] = expected;
      if (!body.empty()) body += '&';
      body += name + "=" + percent_encoded(value);
    }
    std::string head = "POST /p.htm?q=" + percent_encoded(std::string(1, rng.byte())) + "&sess_code=ab HTTP/1.1\r\n";
    const std::size_t headers = rng.below(8);
    for (std::size_t i = 0; i < headers; ++i) {
      head += "X-" + std::to_string(rng.below(100)) + ": ";
      for (std::size_t k = rng.below(60); k > 0; --k) {
        const char c = rng.byte();
        head += c == '\r' || c == '\n' ? ' ' : c;
      }
      head += "\r\n";
    }
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    Request r(head + body);
    EXPECT_EQ(get(r.http, "address"), "/p.htm");
    EXPECT_EQ(get(r.get_params, "sess_code"), "ab");
    std::map<std::string, std::string> got;
    for (const auto& [k, v] : pairs_of(r.post_params)) got[k] = v;
    EXPECT_EQ(got, sent);
  }
}

// Requests cut, spliced and sprayed with bytes: the parsers never read or
// write outside what they were given (the sanitizers watch), and what they
// file keeps its shape: no carriage return anywhere, the request line one
// line, the address without its query.
TEST(HttpUtilFuzz, MangledRequestsAreFiledSafely) {
  std::string browser;
  ASSERT_EQ(kal::read_file(KAL_SOURCE_DIR "/tests/data/browser_post.bin", browser), 0);
  const std::vector<std::string> seeds = {
      browser,
      "GET /naprawy.htm?n_6=l&sess_code=0123&x=%C5%BC%zz%4 HTTP/1.1\r\nHost: a\r\n\r\n",
      "GET /\r\n\r\n",
      "POST / HTTP/1.0\r\nContent-Length: 5\r\n\r\na=%&&=",
      "GET /?=&&==%%%2&a=%C5 HTTP/1.1\r\n:\r\n: :\r\nX:\r\n\r\n",
  };
  kal::test::Rng rng(7);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = kal::test::mangled(seeds[rng.below(seeds.size())], rng);
    Request r(text);
    params_from_utf8(r.get_params);
    params_from_utf8(r.post_params);
    Table line;
    httputil_line_to_ht_params(line, get(r.http, "params").c_str());
    // Carriage returns never reach a name or a value; the request line is one
    // line.  (A line without ":" after a header joins the next header's name,
    // as the head is read, and no browser sends one.)
    for (const auto& [k, v] : pairs_of(r.http)) {
      ASSERT_EQ(k.find('\r'), std::string::npos) << text;
      ASSERT_EQ(v.find('\r'), std::string::npos) << text;
    }
    ASSERT_EQ(get(r.http, "address0").find_first_of("\r\n"), std::string::npos) << text;
    ASSERT_EQ(get(r.http, "address").find('?'), std::string::npos) << text;
    for (const auto& [k, v] : pairs_of(r.post_params)) ASSERT_EQ(v.find('\r'), std::string::npos) << text;
  }
}

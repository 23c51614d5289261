// Amounts in words in every UI language, checked against hand-made tables and,
// for the languages it spells correctly, against Debian's num2words.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/slownie.hpp"
#include "server/oo_texts.hpp"

namespace {

enum { PL, EN, DE, CS, FR, IT, ES, RU };
const char* const kLangCode[] = {"pl", "en", "de", "cs", "fr", "it", "es", "ru"};

// Sets the global UI language for the lifetime of a scope. On exit it always sets language 0 (PL),
// not whatever was set before, so a test that fails part-way never leaves another language in
// force for the next test.
struct LangGuard {
  explicit LangGuard(int l) { oo_texts_set_lang(l); }
  ~LangGuard() { oo_texts_set_lang(0); }
};

// Converts a byte string from the named single-byte encoding to UTF-8. The output buffer allows 4
// bytes per input byte plus slack, which is at least as much as any one character can grow to in
// UTF-8. The buffer is then cut down to the bytes iconv actually wrote, which is its size minus
// dst_left. A failed open or conversion is reported through EXPECT, and the function still returns
// what it has.
std::string iconv_to_utf8(const char* from, const std::string& in) {
  iconv_t cd = iconv_open("UTF-8", from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  EXPECT_NE(iconv(cd, &src, &src_left, &dst, &dst_left), static_cast<std::size_t>(-1)) << in;
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}

// The words of a number in a language, as UTF-8.
std::string words(int language, int32_t n) {
  // The language is set only while liczba_slownie runs. liczba_slownie appends to out, and 0 is
  // its success result.
  LangGuard g(language);
  std::string out;
  EXPECT_EQ(liczba_slownie(out, n), 0);
  // Russian text is compared as produced, with no conversion. Spanish is converted from
  // ISO-8859-1, and every other language from CP1250.
  if (language == RU) return out;
  return iconv_to_utf8(language == ES ? "ISO-8859-1" : "CP1250", out);
}

// Copies the bytes of a char8_t literal into a std::string, so the u8 tables can be compared with
// the char strings the library returns.
std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct Case {
  int language;
  int32_t n;
  const char8_t* words;
};

}  // namespace

TEST(LiczbaSlownie, SpellsWholeNumbersInEachLanguage) {
  const Case cases[] = {
      {PL, 0, u8"zero"},
      {PL, 21, u8"dwadzieścia jeden"},
      {PL, 100, u8"sto"},
      {PL, 115, u8"sto piętnaście"},
      {PL, 999, u8"dziewięćset dziewięćdziesiąt dziewięć"},
      {PL, 1000, u8"tysiąc"},
      {PL, 1001, u8"tysiąc jeden"},
      {PL, 2000, u8"dwa tysiące"},
      {PL, 5000, u8"pięć tysięcy"},
      {PL, 22000, u8"dwadzieścia dwa tysiące"},
      {PL, 101000, u8"sto jeden tysięcy"},
      {PL, 1000000, u8"milion"},
      {PL, 1000001, u8"milion jeden"},
      {PL, 7654321, u8"siedem milionów sześćset pięćdziesiąt cztery tysiące trzysta dwadzieścia jeden"},
      {PL, 2147483647,
       u8"dwa miliardy sto czterdzieści siedem milionów czterysta osiemdziesiąt trzy tysiące sześćset "
       u8"czterdzieści siedem"},
      // English nouns take no plural after a number, and one million is "one million".
      {EN, 21, u8"twenty one"},
      {EN, 100, u8"one hundred"},
      {EN, 101, u8"one hundred one"},
      {EN, 1000, u8"one thousand"},
      {EN, 1001, u8"one thousand one"},
      {EN, 2000, u8"two thousand"},
      {EN, 115000, u8"one hundred fifteen thousand"},
      {EN, 1000000, u8"one million"},
      {EN, 2000000, u8"two million"},
      {EN, 2000000000, u8"two billion"},
      // German: units before tens in one word, a blank after the hundreds,
      // the thousands joined to the rest, "ein" inside a number and before
      // tausend, "eine" before Millionen.
      {DE, 21, u8"einundzwanzig"},
      {DE, 30, u8"dreißig"},
      {DE, 99, u8"neunundneunzig"},
      {DE, 100, u8"hundert"},
      {DE, 101, u8"hundert eins"},
      {DE, 121, u8"hundert einundzwanzig"},
      {DE, 430, u8"vierhundert dreißig"},
      {DE, 1000, u8"eintausend"},
      {DE, 1001, u8"eintausendeins"},
      {DE, 2000, u8"zweitausend"},
      {DE, 21000, u8"einundzwanzigtausend"},
      {DE, 100000, u8"einhunderttausend"},
      {DE, 101000, u8"einhundert eintausend"},
      {DE, 2430, u8"zweitausendvierhundert dreißig"},
      {DE, 999999, u8"neunhundert neunundneunzigtausendneunhundert neunundneunzig"},
      {DE, 1000000, u8"eine Million"},
      {DE, 1000001, u8"eine Million eins"},
      {DE, 2500000, u8"zwei Millionen fünfhunderttausend"},
      {DE, 101000000, u8"einhundert eine Millionen"},
      {DE, 2000000000, u8"zwei Milliarden"},
      // Czech: the same forms as Polish; a billion is feminine.
      {CS, 0, u8"nula"},
      {CS, 21, u8"dvacet jedna"},
      {CS, 200, u8"dvě stě"},
      {CS, 1000, u8"tisíc"},
      {CS, 2000, u8"dva tisíce"},
      {CS, 5000, u8"pět tisíc"},
      {CS, 22000, u8"dvacet dva tisíce"},
      {CS, 3000000, u8"tři miliony"},
      {CS, 1000000000, u8"miliarda"},
      {CS, 2000000000, u8"dvě miliardy"},
      // French: "et un", the seventies and nineties, the s of vingt and cent.
      {FR, 0, u8"zéro"},
      {FR, 21, u8"vingt et un"},
      {FR, 71, u8"soixante et onze"},
      {FR, 72, u8"soixante-douze"},
      {FR, 80, u8"quatre-vingts"},
      {FR, 81, u8"quatre-vingt-un"},
      {FR, 91, u8"quatre-vingt-onze"},
      {FR, 99, u8"quatre-vingt-dix-neuf"},
      {FR, 200, u8"deux cents"},
      {FR, 201, u8"deux cent un"},
      {FR, 280, u8"deux cent quatre-vingts"},
      {FR, 1000, u8"mille"},
      {FR, 80000, u8"quatre-vingt mille"},
      {FR, 200000, u8"deux cent mille"},
      {FR, 80000000, u8"quatre-vingts millions"},
      {FR, 200000000, u8"deux cents millions"},
      // Italian: one word below a thousand, with the vowel dropped before uno
      // and otto.
      {IT, 21, u8"ventuno"},
      {IT, 23, u8"ventitre"},
      {IT, 28, u8"ventotto"},
      {IT, 101, u8"centouno"},
      {IT, 108, u8"centotto"},
      {IT, 180, u8"centottanta"},
      {IT, 1000, u8"mille"},
      {IT, 1001, u8"mille uno"},
      {IT, 2000, u8"duemila"},
      {IT, 21000, u8"ventunomila"},
      {IT, 2500, u8"duemila cinquecento"},
      {IT, 1000000, u8"un milione"},
      {IT, 2500000, u8"due milioni cinquecentomila"},
      // Spanish: veinti..., "y", cien/ciento, un before mil and millones,
      // and millions counted up to a thousand millions.
      {ES, 1, u8"uno"},
      {ES, 16, u8"dieciséis"},
      {ES, 21, u8"veintiuno"},
      {ES, 22, u8"veintidós"},
      {ES, 31, u8"treinta y uno"},
      {ES, 100, u8"cien"},
      {ES, 101, u8"ciento uno"},
      {ES, 1000, u8"mil"},
      {ES, 21000, u8"veintiún mil"},
      {ES, 31000, u8"treinta y un mil"},
      {ES, 100000, u8"cien mil"},
      {ES, 101000, u8"ciento un mil"},
      {ES, 1000000, u8"un millón"},
      {ES, 1001000, u8"un millón mil"},
      {ES, 21000000, u8"veintiún millones"},
      {ES, 1000000000, u8"mil millones"},
      {ES, 2000000000, u8"dos mil millones"},
      {ES, 1999999999,
       u8"mil novecientos noventa y nueve millones novecientos noventa y nueve mil novecientos noventa y nueve"},
      // Russian: every count spoken, thousand feminine, forms by the last digit.
      {RU, 1001, u8"одна тысяча один"},
      {RU, 2000, u8"две тысячи"},
      {RU, 11000, u8"одиннадцать тысяч"},
      {RU, 12000, u8"двенадцать тысяч"},
      {RU, 21000, u8"двадцать одна тысяча"},
      {RU, 22000, u8"двадцать две тысячи"},
      {RU, 21000000, u8"двадцать один миллион"},
      {RU, 2000000000, u8"два миллиарда"},
  };
  // The failure message names the language code and the number, so one bad row in the table can be
  // found among the rest.
  for (const Case& c : cases) EXPECT_EQ(words(c.language, c.n), u8(c.words)) << kLangCode[c.language] << " " << c.n;
}

// The text already in out must stay in front of the words. A negative number, including INT32_MIN,
// whose absolute value doesn't fit in int32_t, still returns 0 and adds nothing.
TEST(LiczbaSlownie, AppendsAndSkipsNegativeNumbers) {
  std::string out = "Razem: ";
  EXPECT_EQ(liczba_slownie(out, 12), 0);
  EXPECT_EQ(out, "Razem: dwanaście");
  EXPECT_EQ(liczba_slownie(out, -5), 0);
  EXPECT_EQ(liczba_slownie(out, INT32_MIN), 0);
  EXPECT_EQ(out, "Razem: dwanaście");
}

// An amount of grosze in words, as the documents print it: a negative one is
// the language's word for minus and the words of its absolute value.
TEST(KwotaSlownie, SaysTheSignInEachLanguage) {
  // An amount is given in grosze. The expected text is the words for grosze/100, the currency, two
  // blanks, then the words for the remainder and the grosze label. For example, -12345 gives
  // "minus", then 123 in words with PLN, then 45 in words with gr. With -7, the sign is still
  // spoken even though the whole part is zero.
  struct Amount {
    int language;
    std::int64_t grosze;
    const char* gr;  // nullptr: without the grosze
    const char8_t* words;
  } const cases[] = {
      {PL, -5000, "gr", u8"minus pięćdziesiąt PLN  zero gr"},
      {PL, 5000, "gr", u8"pięćdziesiąt PLN  zero gr"},
      {PL, -12345, "gr", u8"minus sto dwadzieścia trzy PLN  czterdzieści pięć gr"},
      {PL, -7, "gr", u8"minus zero PLN  siedem gr"},
      {PL, -5000, nullptr, u8"minus pięćdziesiąt PLN"},
      {PL, 0, "gr", u8"zero PLN  zero gr"},
      {EN, -5000, "gr", u8"minus fifty PLN  zero gr"},
      {DE, -5000, "gr", u8"minus fünfzig PLN  null gr"},
      {CS, -5000, "gr", u8"mínus padesát PLN  nula gr"},
      {FR, -5000, "gr", u8"moins cinquante PLN  zéro gr"},
      {IT, -5000, "gr", u8"meno cinquanta PLN  zero gr"},
      {ES, -5000, "gr", u8"menos cincuenta PLN  cero gr"},
      {RU, -5000, "gr", u8"минус пятьдесят PLN  ноль gr"},
      // Whole units beyond 32 bits said as liczba_slownie's largest number,
      // either way.
      {PL, INT64_MIN, nullptr,
       u8"minus dwa miliardy sto czterdzieści siedem milionów czterysta osiemdziesiąt trzy tysiące sześćset "
       u8"czterdzieści siedem PLN"},
  };
  for (const Amount& c : cases) {
    LangGuard g(c.language);
    // kwota_slownie returns its text in the same encoding that words() converts from, chosen the
    // same way for each language.
    std::string got = kwota_slownie(c.grosze, "PLN", c.gr);
    if (c.language != RU) got = iconv_to_utf8(c.language == ES ? "ISO-8859-1" : "CP1250", got);
    EXPECT_EQ(got, u8(c.words)) << kLangCode[c.language] << " " << c.grosze;
  }
}

namespace {

// num2words' words for a list of numbers, one line each.
std::vector<std::string> num2words(const char* language, const std::vector<int32_t>& numbers) {
  // Runs num2words once for the whole list: the language arrives as argv[1] and the numbers follow
  // it. Each print ends its own line, and PYTHONIOENCODING makes the output UTF-8 whatever the
  // locale.
  std::string cmd =
      "PYTHONIOENCODING=utf-8 /usr/bin/python3 -c 'import sys; from num2words import num2words; "
      "[print(num2words(int(n), lang=sys.argv[1])) for n in sys.argv[2:]]' ";
  cmd += language;
  for (int32_t n : numbers) cmd += " " + std::to_string(n);
  // Merges stderr into the captured text. If python or the module fails, the error appears in the
  // pclose message, and the line count no longer matches the number list.
  cmd += " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string all;
  // If popen fails, all stays empty, lines comes back empty, and the size check in the caller
  // stops the test.
  if (p) {
    char buf[4096];
    std::size_t got;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, got);
    EXPECT_EQ(pclose(p), 0) << "num2words (Debian package python3-num2words, see tools/deps.sh) failed:\n" << all;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Splits on '\n', one entry per line. Any text after the last newline is dropped.
  for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(all.substr(start, end - start));
  return lines;
}

// Searching again from just after the inserted text keeps a replacement that contains what from
// being matched again. Without that, a call such as replacing "hundert " with "hundert" would
// rescan its own output.
void replace_all(std::string& s, const std::string& what, const std::string& with) {
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

// What stays when the conventions of written forms are set aside: case,
// commas, hyphens and the British "and".
std::string normalized(const std::string& language, std::string s) {
  // Lowercases ASCII letters only, so "Million" becomes "million". Accented and Cyrillic capitals
  // are left as they are.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  replace_all(s, ",", "");
  replace_all(s, "-", " ");
  // Padding both ends with a blank lets " and " match a first or last word too.
  s = " " + s + " ";
  if (language == "en") replace_all(s, " and ", " ");
  // Each rewrite is applied to both the system's words and num2words' words, so both end up in one
  // spelling. For example, the system's "hundert einundzwanzig" and num2words'
  // "einhunderteinundzwanzig" both become "hunderteinundzwanzig". The eins fixes run before the
  // einhundert rewrite, which would otherwise change the text they look for.
  if (language == "de") {
    // slips of num2words: "einhunderteinstausend", "einhunderteins Millionen"
    replace_all(s, "einstausend", "eintausend");
    // This matches after lowercasing, and "eins million" also covers the start of "eins
    // millionen".
    replace_all(s, "eins million", "eine million");
    replace_all(s, "eins milliard", "eine milliard");
    replace_all(s, "einhundert", "hundert");  // num2words says "einhundert" where the system says "hundert"
    replace_all(s, "hundert ", "hundert");    // and writes no blank after the hundreds
  }
  if (language == "pl") replace_all(s, u8(u8"dzisiąt"), u8(u8"dziesiąt"));  // a spelling slip of num2words
  std::string out;
  // Copies s while dropping leading blanks and collapsing each run of blanks to one, which makes
  // the removed commas and split hyphens harmless. The trailing pad blank is removed after the
  // loop.
  for (char c : s)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

TEST(LiczbaSlownie, AgreesWithNum2words) {
  const std::vector<int32_t> numbers = {0,    1,    2,     5,     11,     21,     71,      80,      91,
                                        101,  121,  200,   1000,  1001,   2000,   5000,    21000,   22000,
                                        80000, 100000, 101000, 200000, 999999, 1000000, 1000001, 2500000,
                                        101000000, 1999999999};
  // CS, IT and ES are checked only against the hand-made table.
  for (int language : {PL, EN, DE, FR, RU}) {
    const std::vector<std::string> reference = num2words(kLangCode[language], numbers);
    // ASSERT rather than EXPECT, because a short reference would make reference[i] read past its
    // end.
    ASSERT_EQ(reference.size(), numbers.size()) << kLangCode[language];
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      EXPECT_EQ(normalized(kLangCode[language], words(language, numbers[i])),
                normalized(kLangCode[language], reference[i]))
          << kLangCode[language] << " " << numbers[i] << ": " << words(language, numbers[i]) << " / "
          << reference[i];
    }
  }
}

// For the thousands, 1 takes the singular form. A count ending in 2–4 takes "tysiące", except when
// the last two digits are 12–14. Everything else takes "tysięcy". So 22 and 104 give "tysiące",
// while 112, 21 and 101 give "tysięcy". A count of 0 or below gives an empty string.
TEST(LiczbaSlownie, FormsOfTheBigUnits) {
  LangGuard g(PL);
  const struct {
    int count;
    const char* thousand;
  } cases[] = {
      {0, ""},         {-3, ""},        {1, "tysiąc"},   {2, "tysiące"},   {3, "tysiące"},  {4, "tysiące"},
      {22, "tysiące"}, {23, "tysiące"}, {104, "tysiące"}, {5, "tysięcy"},  {12, "tysięcy"}, {13, "tysięcy"},
      {21, "tysięcy"}, {25, "tysięcy"}, {100, "tysięcy"}, {101, "tysięcy"}, {111, "tysięcy"}, {112, "tysięcy"},
  };
  // Millions and billions follow the same rule, with their own singular, 2–4 and other forms.
  for (const auto& c : cases) EXPECT_STREQ(liczba_tysiecy_slownie(c.count), c.thousand) << c.count;
  EXPECT_STREQ(liczba_milionow_slownie(1), "milion");
  EXPECT_STREQ(liczba_milionow_slownie(3), "miliony");
  EXPECT_STREQ(liczba_milionow_slownie(7), "milionów");
  EXPECT_STREQ(liczba_miliardow_slownie(2), "miliardy");
  EXPECT_STREQ(liczba_miliardow_slownie(5), "miliardów");
  EXPECT_STREQ(liczba_miliardow_slownie(1), "miliard");
}

TEST(LiczbaSlownie, BelowOneThousand) {
  LangGuard g(PL);
  // Only the last three digits are spoken, so 1999 reads as 999, 2000 as "zero", and 1021 as 21. A
  // negative number gives an empty string.
  EXPECT_STREQ(liczba_999_slownie(1999), "dziewięćset dziewięćdziesiąt dziewięć");
  EXPECT_STREQ(liczba_999_slownie(2000), "zero");
  EXPECT_STREQ(liczba_999_slownie(-1), "");
  // liczba_999_slownie_de accepts 0 through 1000, with 1000 spoken as "eintausend". Both 1001 and
  // -1 give an empty string.
  EXPECT_STREQ(liczba_999_slownie_de(21), "einundzwanzig");  // German whatever the UI language
  EXPECT_STREQ(liczba_999_slownie_de(1000), "eintausend");
  EXPECT_STREQ(liczba_999_slownie_de(999), "neunhundert neunundneunzig");
  EXPECT_STREQ(liczba_999_slownie_de(1001), "");
  EXPECT_STREQ(liczba_999_slownie_de(-1), "");
  // This changes the language with no guard of its own. The guard created at the top of the test
  // still resets the language to PL when the test ends.
  oo_texts_set_lang(DE);
  EXPECT_STREQ(liczba_999_slownie(1021), "einundzwanzig");
}

// cancel_ul drops a leading "ul" in any letter case, with a dot, a blank or both after it. "Ulica"
// and a bare "ul" stay, because there the "ul" has neither a dot nor a blank after it. A null
// pointer gives an empty string.
TEST(Address, StreetPrefixAndBlanks) {
  const struct {
    const char* text;
    const char* rest;
  } streets[] = {
      {"ul. Długa 5", "Długa 5"}, {"UL. Długa", "Długa"}, {"Ul. Długa", "Długa"}, {"ul.Długa", "Długa"},
      {"UL.Długa", "Długa"},      {"ul Długa", "Długa"},  {"Ul Długa", "Długa"},  {"Ulica Długa", "Ulica Długa"},
      {"ul", "ul"},               {"", ""},               {nullptr, ""},
  };
  for (const auto& c : streets) EXPECT_STREQ(cancel_ul(c.text), c.rest) << (c.text ? c.text : "NULL");

  // ulica_if_not_empty adds the suffix only when text is left after the prefix and blanks are
  // removed. A null street gives an empty string, and a null suffix adds nothing.
  EXPECT_STREQ(ulica_if_not_empty("ul. Długa 5", "\n"), "Długa 5\n");
  EXPECT_STREQ(ulica_if_not_empty("ul. ", "\n"), "");
  EXPECT_STREQ(ulica_if_not_empty("ul.  ", "\n"), "");
  EXPECT_STREQ(ulica_if_not_empty(nullptr, "\n"), "");
  EXPECT_STREQ(ulica_if_not_empty("Polna", nullptr), "Polna");
  // The result must hold all 500 characters plus the suffix.
  const std::string long_street(500, 'x');  // longer than any fixed buffer
  EXPECT_EQ(std::string(ulica_if_not_empty(long_street.c_str(), "\n")), long_street + "\n");

  // trim_sp skips leading blanks, tabs and newlines, but not '\r', so text that starts with '\r'
  // comes back unchanged. A null pointer gives an empty string.
  EXPECT_STREQ(trim_sp(" \t\n Kraków"), "Kraków");
  EXPECT_STREQ(trim_sp("\r Kraków"), "\r Kraków");
  EXPECT_STREQ(trim_sp(nullptr), "");
}

// The UI languages in tests: their numbers and codes, the UI language set for
// a scope, and the byte rules of their texts (the numbered texts and the
// program's own messages alike): each language in the code page it is served
// in, and no byte that the browser's code page or the way back from a form
// would change.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "server/oo_texts.hpp"

namespace kal::test {

enum Language { PL, EN, DE, CS, FR, IT, ES, RU };
inline const char* const kLangCode[] = {"pl", "en", "de", "cs", "fr", "it", "es", "ru"};

// The UI language for the life of the guard; the one before it afterwards.
class UiLanguage {
 public:
  explicit UiLanguage(int language) : saved_(oo_texts_get_lang()) { oo_texts_set_lang(language); }
  ~UiLanguage() { oo_texts_set_lang(saved_); }
  UiLanguage(const UiLanguage&) = delete;
  UiLanguage& operator=(const UiLanguage&) = delete;

 private:
  int saved_;
};

// Converts with glibc's iconv; nullopt when the input is not valid in `from`.
inline std::optional<std::string> iconv_convert(const char* from, const char* to, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv_open " << from << " -> " << to;
    return std::nullopt;
  }
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

// Checks one text of a language (0 Polish ... 7 Russian) as stored in its
// table.
inline void expect_language_bytes(int language, const std::string& t) {
  // Polish letters whose Windows-1250 and ISO-8859-2 codes differ; only Polish
  // and Czech may use them.
  const std::string polish_only = "\xA5\xB9\x8C\x8F\x9C\x9F";
  // ISO-8859-2 codes of those letters: a posted form value with one of them
  // comes back as the Windows-1250 letter, so a caption holding one would
  // never match again.
  const std::string round_trip = "\xA1\xA6\xAC\xB1\xB6\xBC";

  for (unsigned char c : t) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7F)) << "control byte " << int(c);
  const bool has_high = std::any_of(t.begin(), t.end(), [](unsigned char c) { return c >= 0x80; });
  switch (language) {
    case PL:
    case CS:
      EXPECT_TRUE(iconv_convert("CP1250", "UTF-8", t).has_value()) << "not Windows-1250";
      break;
    case EN:
    case IT:
      EXPECT_FALSE(has_high) << "not ASCII";
      break;
    case DE:
    case FR: {
      const auto as_win = iconv_convert("CP1250", "UTF-8", t);
      const auto as_latin1 = iconv_convert("ISO-8859-1", "UTF-8", t);
      ASSERT_TRUE(as_win.has_value());
      EXPECT_EQ(*as_win, *as_latin1) << "reads differently in Windows-1250 and ISO-8859-1";
      EXPECT_EQ(t.find_first_of(polish_only + round_trip), std::string::npos);
      break;
    }
    case ES:
      for (unsigned char c : t) EXPECT_FALSE(c >= 0x80 && c <= 0x9F) << "not ISO-8859-1 text: " << int(c);
      EXPECT_EQ(t.find_first_of(polish_only + round_trip), std::string::npos);
      break;
    case RU: {
      // UTF-8 is passed through unchanged; the printouts' Cyrillic font
      // carries ASCII and the Cyrillic block up to U+045F.
      const auto u32 = iconv_convert("UTF-8", "UTF-32LE", t);
      ASSERT_TRUE(u32.has_value()) << "not UTF-8";
      for (std::size_t i = 0; i + 3 < u32->size(); i += 4) {
        const uint32_t cp = uint8_t((*u32)[i]) | uint8_t((*u32)[i + 1]) << 8 | uint8_t((*u32)[i + 2]) << 16;
        EXPECT_TRUE(cp < 0x80 || (cp >= 0x400 && cp <= 0x45F)) << std::hex << cp;
      }
      break;
    }
  }
}

}  // namespace kal::test

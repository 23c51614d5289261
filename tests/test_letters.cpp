// Names with the letters of French, Italian and Spanish, typed in the UI of
// that language into the firm form and the repair form as a browser posts
// them (UTF-8 form bodies), against the real program: after a restart they
// come back as typed on the lists, the edit pages, the searches, the
// acceptance receipt and the CSV exports, with the Polish letters beside
// them.  The table files keep Windows-1250 and hold a letter it lacks as its
// character reference, which pages carry as it is and browsers show as the
// letter.
//
// Plain literals of this file are compiled as Windows-1250 (the bytes of the
// table files); what a browser types is written as u8 literals.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "lib/codepage.hpp"
#include "server/oo_texts.hpp"
#include "server/texts.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_pages.hpp"
#include "tests/pdf_testutil.hpp"

namespace {

using kal::e2e::HttpReply;
using kal::pages::has;
using kal::pages::percent_encode;

std::string str(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Every numeric character reference of a text (UTF-8) as its character,
// as a browser reads a page; decoded here by hand, apart from the program.
std::string refs_resolved(const std::string& text) {
  std::string out;
  const std::regex ref("&#([0-9]{1,7});");
  std::size_t at = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), ref); it != std::sregex_iterator(); ++it) {
    out += text.substr(at, static_cast<std::size_t>(it->position()) - at);
    const unsigned code = static_cast<unsigned>(std::stoul((*it)[1]));
    const int n = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    char bytes[4];
    for (int i = n - 1; i > 0; --i) bytes[i] = static_cast<char>(0x80 | ((code >> (6 * (n - 1 - i))) & 0x3F));
    bytes[0] = static_cast<char>(n == 1 ? code : ((n == 2 ? 0xC0 : n == 3 ? 0xE0 : 0xF0) | (code >> (6 * (n - 1)))));
    out.append(bytes, static_cast<std::size_t>(n));
    at = static_cast<std::size_t>(it->position() + it->length());
  }
  return out + text.substr(at);
}

// A text of the table files (Windows-1250 with character references) as
// the user typed it.
std::string as_typed(const std::string& stored) { return refs_resolved(kaltest::utf8_of(stored)); }

struct Language {
  const char* what;
  int lang;
  // What is typed (UTF-8) and what the table file holds.
  std::string firm, firm_stored;
  std::string owner, owner_stored;
  std::string city;
  std::string damage;
  std::string search;  // a piece of the firm's name in capitals
};

void PrintTo(const Language& l, std::ostream* os) { *os << l.what; }

const std::vector<Language>& languages() {
  static const std::vector<Language> all = {
      {"French", 4, str(u8"Crème Brûlée Œuvre Łódź"), "Cr&#232;me Br&#251;lée &#338;uvre Łódź",
       str(u8"Hélène Lefèvre à Noël Żółć"), "Hél&#232;ne Lef&#232;vre &#224; Noël Żółć", str(u8"Besançon-lès-Bains"),
       str(u8"Pièce cassée à l'arrière, où ? Gęś"), str(u8"CRÈME BRÛ")},
      {"Italian", 5, str(u8"Caffè Perù Città Jaźń"), "Caff&#232; Per&#249; Citt&#224; Jaźń",
       str(u8"Niccolò Però Forlì Ślęża"), "Niccol&#242; Per&#242; Forl&#236; Ślęża", str(u8"Cefalù"),
       str(u8"Non si accende più, perché? Żółw"), str(u8"*PERÙ CITTÀ")},
      {"Spanish", 6, str(u8"Peña Muñoz Año Gęślą"), "Pe&#241;a Mu&#241;oz A&#241;o Gęślą",
       str(u8"Íñigo Núñez Ibáñez Łuk"), "Í&#241;igo Nú&#241;ez Ibá&#241;ez Łuk", str(u8"La Coruña"),
       str(u8"¿Señal débil? ¡Sí! Źdźbło"), str(u8"PEÑA MUÑ")},
  };
  return all;
}

// The shipped settings in the UI language.
std::string settings_with_language(int language) {
  std::string s = kal::pages::read_file(KAL_SOURCE_DIR "/data/ustawienia.txt");
  const std::size_t at = s.find("\nlang 0\r\n");
  if (at != std::string::npos) s.replace(at, 9, "\nlang " + std::to_string(language) + "\r\n");
  return s;
}

class TypedLetters : public ::testing::TestWithParam<Language> {
 protected:
  // Posts the fields, each UTF-8 as a browser sends it; the page (UTF-8) as
  // the browser reads its text.
  std::string post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body = "sess_code=" + site_.code();
    for (const auto& [k, v] : fields) body += "&" + percent_encode(k) + "=" + percent_encode(v);
    const HttpReply r = site_.server().post(path, body);
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_FALSE(has(r.body, "&amp;#")) << "a reference escaped twice: " << r.body;
    return refs_resolved(r.body);
  }
  // A caption of the settings as the page shows it.
  std::string setting(const char* key) { return kaltest::utf8_of(site_.setting(key)); }
  // A text of the UI language as the page shows it.
  std::string text(int id) {
    const int before = oo_texts_get_lang();
    oo_texts_set_lang(GetParam().lang);
    const std::string t = win2utf8(tr(id));
    oo_texts_set_lang(before);
    return t;
  }
  // The Id of the firm of that name in the table file.
  std::string firm_id(const std::string& stored) {
    for (const auto& [id, fields] : kal::pages::records(site_.dat("Firmy")))
      if (fields.size() > 1 && fields[1] == stored) return std::to_string(id);
    return "";
  }

  kal::pages::Site site_{{{"ustawienia.txt", settings_with_language(GetParam().lang)}}};
};

TEST_P(TypedLetters, NamesComeBackAsTypedAfterARestart) {
  const Language& l = GetParam();
  ASSERT_TRUE(site_.start()) << site_.log();

  // A firm through the firm form.
  post("/firma.htm", {{"n_9", "Nowy Kontrahent"}});
  post("/firma.htm", {{"Firmy_nazwa", l.firm},
                      {"Firmy_miasto", l.city},
                      {"Firmy_Id_Firmy_typy", "2"},
                      {"n_9", setting("Zatwierdz_button")}});
  // A repair of a new owner through the repair form.
  post("/zlecenie.htm", {{"n_30", "Nowa Naprawa"}});
  post("/zlecenie.htm", {{"Wlasciciel.Firmy_nazwa", l.owner},
                         {"Wlasciciel.Firmy_miasto", l.city},
                         {"Wlasciciel.Firmy_telefon", "600 100 200"},
                         {"SerwisNew_Serwis_nr_rej", "WX 1234"},
                         {"SerwisNew_Serwis_nr_ramy", "VF1AB000123"},
                         {"NaprawyNew_Naprawy_Id_Towary__przyjety", "1"},
                         {"NaprawyNew_Naprawy_opis_uszkodzenia", l.damage},
                         {"n_30", setting("Przyjmij_towar_button")}});

  // The tables keep their code page: Windows-1250, the letters it lacks as
  // references.
  const std::string firms = site_.dat("Firmy");
  EXPECT_TRUE(has(firms, "'" + l.firm_stored + "'")) << firms;
  EXPECT_TRUE(has(firms, "'" + l.owner_stored + "'")) << firms;
  EXPECT_EQ(as_typed(l.firm_stored), l.firm);
  EXPECT_EQ(as_typed(l.owner_stored), l.owner);
  const std::string repairs = site_.dat("Naprawy");
  EXPECT_TRUE(has(as_typed(repairs), "'" + std::regex_replace(l.damage, std::regex("'"), "''") + "'")) << repairs;

  ASSERT_EQ(site_.stop(), 0);
  ASSERT_TRUE(site_.server().restart()) << site_.log();
  ASSERT_TRUE(site_.enter()) << site_.log();

  const std::string firm = firm_id(l.firm_stored);
  ASSERT_NE(firm, "");
  // The list, a search typed with the letters in capitals, the edit page.
  std::string page = post("/firmy.htm", {{"n_10", "l"}});
  EXPECT_TRUE(has(page, l.firm)) << page;
  page = post("/firmy.htm", {{"n_10", setting("Szukaj_button")}, {"Firmy_l", l.search}});
  EXPECT_TRUE(has(page, ">" + l.firm + "<")) << page;
  EXPECT_FALSE(has(page, l.owner)) << page;
  post("/firmy.htm", {{"n_10", setting("Czysc_button")}});
  page = post("/firma_" + firm + ".htm", {{"n_19", "e"}, {"Firmy_Id", firm}});
  EXPECT_TRUE(has(page, "NAME=\"Firmy_nazwa\" VALUE=\"" + l.firm + "\"")) << page;
  EXPECT_TRUE(has(page, "VALUE=\"" + l.city + "\"")) << page;

  // The repair: its list, its edit page, its receipt.
  page = post("/naprawy.htm", {{"n_6", setting("Wszystkie_button")}});
  EXPECT_TRUE(has(page, l.owner)) << page;
  page = post("/naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", "1"}});
  EXPECT_TRUE(has(page, ">" + l.owner + ", ")) << page;
  EXPECT_TRUE(has(page, ">" + l.damage + "</textarea>")) << page;
  // Saved again as the page shows it, the texts stay as they were.
  post("/firma.htm", {{"Firmy_nazwa", l.firm},
                      {"Firmy_miasto", l.city},
                      {"Firmy_Id_Firmy_typy", "2"},
                      {"Firmy_Id", firm},
                      {"n_19", setting("Zatwierdz_button")}});
  const auto saved = kal::pages::records(site_.dat("Firmy"));
  ASSERT_TRUE(saved.count(std::stoul(firm)));
  EXPECT_EQ(saved.at(std::stoul(firm)).at(1), l.firm_stored);
  EXPECT_EQ(as_typed(saved.at(std::stoul(firm)).at(6)), l.city);

  const HttpReply receipt = site_.server().get("/Dowod_Przyjecia_do_Naprawy_1.pdf?sess_code=" + site_.code());
  ASSERT_EQ(receipt.body.rfind("%PDF", 0), 0u) << receipt.body.substr(0, 300);
  const std::string pdf = site_.server().file("receipt.pdf");
  std::ofstream(pdf, std::ios::binary) << receipt.body;
  EXPECT_EQ(kaltest::qpdf_problems(pdf), "");
  const std::string printed = kaltest::run("pdftotext -enc UTF-8 " + kaltest::shell_quote(pdf) + " -", false).out;
  EXPECT_TRUE(has(printed, l.owner)) << printed;
  EXPECT_TRUE(has(printed, l.damage)) << printed;

  // The exports: the firms' file, which the program's own import reads
  // back, and the repairs' file.  A cell with a letter kept as its
  // reference is quoted, so that its ';' ends no cell.
  post("/p.htm", {{"n_12", text(285)}});
  const std::string exported = site_.file("kontrah_export.csv");
  EXPECT_TRUE(has(exported, "\r\n\"" + l.firm_stored + "\";")) << exported;
  EXPECT_TRUE(has(as_typed(exported), "\r\n\"" + l.firm + "\";")) << exported;
  const std::string repairs_csv = site_.file("naprawy.csv");
  EXPECT_TRUE(has(repairs_csv, ";\"" + l.owner_stored + "\";")) << repairs_csv;
  EXPECT_TRUE(has(as_typed(repairs_csv), ";\"" + l.owner + "\";")) << repairs_csv;
  EXPECT_EQ(site_.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, TypedLetters, ::testing::ValuesIn(languages()),
                         [](const ::testing::TestParamInfo<Language>& i) { return std::string(i.param.what); });

}  // namespace

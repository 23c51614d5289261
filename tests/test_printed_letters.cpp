// Names, descriptions and numbers typed with letters of any language (è ñ œ
// ¿ and Cyrillic beside the Polish letters), stored as the pages store them,
// printed by the real program: every printout reads back as typed with
// pdftotext, in the Polish, Spanish, French and Russian UI, with no piece of
// a character reference where a long name or code is broken.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "lib/codepage.hpp"
#include "server/oo_texts.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_workshop.hpp"
#include "tests/pdf_testutil.hpp"

namespace {

using kal::e2e::HttpReply;
using kal::workshop::Files;

std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// What the users typed (UTF-8).
const std::string kOwnFirm = u8s(u8"Éloïse Çà où Łódź Żółć");
const std::string kClient = u8s(u8"Muñoz ¿Señor?");
const std::string kEquipment = u8s(u8"Perché città");
const std::string kPart = u8s(u8"Peña Crème Œuvre Иван");
const std::string kDamage = u8s(u8"¿por qué? Не заводится");
const std::string kFrame = u8s(u8"ÈÑ123");
const std::string kRemarks = u8s(u8"Łódź Żółć ¿Señor? Иван");
// A goods code of twelve characters, which the goods tables print on two
// lines: its first ten.
const std::string kCode = u8s(u8"ÈÑ-Œ12345678");
const std::string kCodeStart = u8s(u8"ÈÑ-Œ123456");
// A goods name of 41 characters, which the text invoice prints on two lines:
// its first 32 (a reference spans the 32nd byte of its stored text).
const std::string kLongName = u8s(u8"Filtr Œuvre Muñoz Иван Crème Perché città");
const std::string kLongNameStart = u8s(u8"Filtr Œuvre Muñoz Иван Crème Per");

// As the tables keep it: Windows-1250, a letter it lacks as its character
// reference.
std::string stored(const std::string& typed) {
  const int before = oo_texts_get_lang();
  oo_texts_set_lang(0);
  std::string s = utf82win(typed);
  oo_texts_set_lang(before);
  return s;
}

// The busy workshop with those texts in its own firm, client, goods,
// repair, equipment and service card.
Files typed_shop() {
  using namespace kal::workshop;
  std::vector<Firmy> firms = firm_records();
  for (Firmy& f : firms) {
    if (f.Id == 1) f.nazwa = stored(kOwnFirm);
    if (f.Id == 5) f.nazwa = stored(kClient);
  }
  std::vector<Towary> goods = goods_records();
  for (Towary& t : goods) {
    if (t.Id == 1) t.nazwa = stored(kEquipment);
    if (t.Id == 2) t.nazwa = stored(kLongName);
    if (t.Id == 4) {
      t.nazwa = stored(kPart);
      t.kod = stored(kCode);
    }
  }
  Naprawy repair = finished_repair();
  repair.opis_uszkodzenia = stored(kDamage);
  repair.opis_naprawy = stored(kDamage);
  repair.nr_ramy = stored(kFrame);
  Serwis equipment = scooter();
  equipment.nr_ramy = stored(kFrame);
  equipment.model = stored(kEquipment);
  std::string card = cards();
  const std::string remarks = "Klient prosi o telefon przed przyjazdem serwisanta; dojazd od strony podwórza.";
  card.replace(card.find(remarks), remarks.size(), stored(kRemarks));

  Files files = shop();
  for (auto& [name, content] : files) {
    if (name == "dat/Firmy.dat") content = table_file(firms);
    if (name == "dat/Towary.dat") content = table_file(goods);
    if (name == "dat/Naprawy.dat") content = table_file(std::vector<Naprawy>{repair});
    if (name == "dat/Serwis.dat") content = table_file(std::vector<Serwis>{equipment});
    if (name == "dat/Karty.dat") content = card;
  }
  return files;
}

// The text with every run of blanks and line ends as one blank.
std::string words_of(const std::string& text) { return std::regex_replace(text, std::regex("\\s+"), " "); }

TEST(PrintedLetters, EveryPrintoutDrawsTheLettersAsTyped) {
  const struct {
    const char* path;
    std::vector<std::string> texts;
  } printouts[] = {
      {"/Faktura_1.pdf", {kOwnFirm, kClient, kPart, kLongNameStart}},
      {"/Faktura_VAT_1.pdf", {kOwnFirm, kClient, kPart, kLongName}},
      {"/Dowod_Przyjecia_do_Naprawy_1.pdf", {kOwnFirm, kClient, kEquipment, kDamage, kFrame}},
      {"/Dossier_Naprawy_1.pdf", {kOwnFirm, kClient, kEquipment, kPart, kCodeStart}},
      {"/Zgloszenie_Reklamacji_1.pdf", {kEquipment, kFrame, kDamage}},
      {"/Gwarancja_Na_Naprawe_1.pdf", {kOwnFirm, kClient, kEquipment, kFrame, kDamage}},
      {"/Protokol_Naprawy_1.pdf", {kOwnFirm}},
      {"/Protokol_przyjecia_1.pdf", {kOwnFirm}},
      {"/Karta_Gwarancyjna_1.pdf", {kOwnFirm, kEquipment, kFrame}},
      {"/Karta_uslug_1.pdf", {kOwnFirm, kClient, kPart, kCodeStart, kRemarks}},
  };
  const struct {
    const char* name;
    int lang;
  } languages[] = {{"Polish", 0}, {"Spanish", 6}, {"French", 4}, {"Russian", 7}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.name);
    Files files = typed_shop();
    files.push_back({"ustawienia.txt", kal::pages::settings_with({{"lang", std::to_string(language.lang)}})});
    kal::pages::Site site(files);
    ASSERT_TRUE(site.start()) << site.log();
    for (const auto& p : printouts) {
      SCOPED_TRACE(p.path);
      const HttpReply r = site.server().get(std::string(p.path) + "?sess_code=" + site.code());
      ASSERT_EQ(r.body.rfind("%PDF", 0), 0u) << r.body.substr(0, 300);
      const std::string pdf = site.server().file("printout.pdf");
      std::ofstream(pdf, std::ios::binary) << r.body;
      EXPECT_EQ(kaltest::qpdf_problems(pdf), "");
      const std::string text =
          words_of(kaltest::run("pdftotext -enc UTF-8 " + kaltest::shell_quote(pdf) + " -", false).out);
      std::string missing;
      for (const std::string& want : p.texts)
        if (text.find(want) == std::string::npos) missing += "[" + want + "] ";
      EXPECT_EQ(missing, "") << text;
      // No letter is printed as pieces of its character reference.
      EXPECT_FALSE(std::regex_search(text, std::regex("&#|#[0-9]|[0-9]{2,7};"))) << text;
    }
  }
}

}  // namespace

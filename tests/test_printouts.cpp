// Every printout of the program, fetched over HTTP from the real kalmitor for
// records filled as a busy workshop fills them, read back word by word with
// the boxes pdftotext gives: no text is drawn over another, on any page of
// any kind, in any of the receipt's layouts; and in every UI language the
// Polish letters of the data and of the labels read back as they were
// written, whichever font draws them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "lib/codepage.hpp"
#include "lib/convert.hpp"
#include "server/texts.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_languages.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_workshop.hpp"
#include "tests/pdf_testutil.hpp"

namespace {

using kal::e2e::HttpReply;
using kal::e2e::Server;
using kal::workshop::Files;
using kal::workshop::shop;

// The shipped settings with some values replaced.
std::string settings_with(const std::map<std::string, std::string>& values) {
  std::string s = kal::pages::read_file(KAL_SOURCE_DIR "/data/ustawienia.txt");
  for (const auto& [k, v] : values) s = std::regex_replace(s, std::regex("\n" + k + " [^\r]*\r"), "\n" + k + " " + v + "\r");
  return s;
}

class Printouts : public ::testing::Test {
 protected:
  void start(const std::map<std::string, std::string>& settings, Files files = shop()) {
    files.push_back({"ustawienia.txt", settings_with(settings)});
    site_ = std::make_unique<kal::pages::Site>(files);
    ASSERT_TRUE(site_->start()) << site_->log();
  }
  // The printout at path, checked by qpdf: its words.
  std::vector<kaltest::Word> words(const std::string& path) {
    const HttpReply r = site_->server().get(path + "?sess_code=" + site_->code());
    EXPECT_EQ(r.body.rfind("%PDF", 0), 0u) << path << ": " << r.body.substr(0, 300);
    const std::string pdf = site_->server().file("printout.pdf");
    std::ofstream(pdf, std::ios::binary) << r.body;
    EXPECT_EQ(kaltest::qpdf_problems(pdf), "") << path;
    return kaltest::pdf_words(pdf);
  }
  std::unique_ptr<kal::pages::Site> site_;
};

// Each kind, and each layout of the receipt, with the invoices as invoices
// and as bills.
TEST_F(Printouts, NoTextOfAnyPrintoutRunsIntoAnother) {
  const char* const kinds[] = {
      "/Dowod_Przyjecia_do_Naprawy_1.pdf", "/Dowod_Przyjecia_dla_serwisu_1.pdf", "/Protokol_przyjecia_1.pdf",
      "/Protokol_Naprawy_1.pdf",           "/Gwarancja_Na_Naprawe_1.pdf",        "/Zgloszenie_Reklamacji_1.pdf",
      "/Dossier_Naprawy_1.pdf",            "/Kod_kreskowy_1.pdf",                "/Karta_Gwarancyjna_1.pdf",
      "/Faktura_1.pdf",                    "/Faktura_VAT_1.pdf",                 "/Karta_uslug_1.pdf",
      "/Naprawy_list.pdf",
  };
  const struct {
    const char* name;
    std::map<std::string, std::string> settings;
    bool all_kinds;
  } setups[] = {
      {"one receipt a page", {{"Dowod_przyjecia_kopia", "0"}}, true},
      {"two receipts a page", {{"Dowod_przyjecia_kopia", "1"}}, false},
      {"a receipt and its copy", {{"Dowod_przyjecia_kopia", "2"}}, false},
      {"one compact receipt", {{"Dowod_przyjecia_kopia", "3"}}, false},
      {"bills and EAN-13", {{"rachunki_zamiast_faktur", "1"}, {"barcode_type", "0"}}, true},
  };
  for (const auto& setup : setups) {
    SCOPED_TRACE(setup.name);
    start(setup.settings);
    for (const char* kind : kinds) {
      if (!setup.all_kinds && std::string(kind).find("Dowod_Przyjecia") == std::string::npos) continue;
      SCOPED_TRACE(kind);
      const std::vector<kaltest::Word> w = words(kind);
      EXPECT_FALSE(w.empty());
      EXPECT_EQ(kaltest::overlapping_words(w), "");
    }
    site_.reset();
  }
}

// --- a printout that cannot be made as asked -------------------------------------

namespace fs = std::filesystem;

// A printout whose file cannot be written (a directory in its place) is an
// error page in red naming the file and the system's error, never a "200"
// document with nothing in it; once the file can be written, so is the
// printout.
TEST_F(Printouts, APrintoutThatCannotBeWrittenSaysSo) {
  start({});
  const fs::path in_place = fs::path(site_->server().install_dir()) / "wydruk.pdf";
  fs::remove(in_place);
  fs::create_directory(in_place);
  const std::string receipt = "/Dowod_Przyjecia_do_Naprawy_1.pdf?sess_code=" + site_->code();
  HttpReply r = site_->server().get(receipt);
  EXPECT_EQ(r.status, 500) << r.raw.substr(0, 400);
  const std::string* type = r.header("Content-Type");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->rfind("text/html", 0), 0u) << *type;
  EXPECT_EQ(r.body.find("%PDF"), std::string::npos);
  EXPECT_NE(r.body.find("<font color=red>"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("wydruk.pdf (Is a directory)"), std::string::npos) << r.body;
  EXPECT_NE(site_->log().find("the reply needs the file 'wydruk.pdf', which could not be written: Is a directory"),
            std::string::npos);

  fs::remove(in_place);
  r = site_->server().get(receipt);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body.rfind("%PDF", 0), 0u) << r.body.substr(0, 300);
}

// The logo is read from "img" only, by the name the settings give it: a
// settings file edited by hand to name a file outside, or a link put in the
// logo's place, never brings that file's bytes into a printout.
TEST_F(Printouts, TheLogoIsReadFromItsDirectoryOnly) {
  const std::string secret = "SEKRET-0123456789-NIE-DO-WYDRUKU";
  const struct {
    const char* name;
    const char* logo;
    bool link;
  } cases[] = {
      {"a name leading out", "../sekret.jpg", false},
      {"a link out in the logo's place", "LOGO.JPG", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Files files = shop();
    files.push_back({"sekret.jpg", secret});
    start({{"Logo_nazwa_pliku", c.logo}}, files);
    const fs::path install = site_->server().install_dir();
    if (c.link) {
      fs::remove(install / "img" / "LOGO.JPG");
      fs::create_symlink("../sekret.jpg", install / "img" / "LOGO.JPG");
    }
    const HttpReply r = site_->server().get("/Dowod_Przyjecia_do_Naprawy_1.pdf?sess_code=" + site_->code());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.rfind("%PDF", 0), 0u) << r.body.substr(0, 300);
    EXPECT_EQ(r.body.find(secret), std::string::npos);
    site_.reset();
  }
}

// --- Polish letters in every UI language ---------------------------------------

std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The workshop with its own firm named with the eighteen Polish letters and
// the client with a name that holds every small one.
Files lettered_shop() {
  using kal::workshop::firm;
  Firmy own = firm(1, "ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż", "ul. Długa 123/45", "Łódź");
  own.bank_nazwa = "Bank Spółdzielczy w Łodzi";
  own.konto = "11 2222 3333 4444 5555 6666 7777";
  const std::string firms = kal::tables::table_file(std::vector<Firmy>{
      own, firm(3, "Jan Serwisant", "Polna 2", "Kraków"), firm(5, "Łódź Żółć Gęślą Jaźń", "Krótka 5", "Warszawa"),
      firm(7, "Nowak Anna", "Polna 3", "Kraków")});
  Files files = shop();
  for (auto& [name, content] : files)
    if (name == "dat/Firmy.dat") content = firms;
  return files;
}

const std::string kOwnFirm = u8s(u8"ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż");
const std::string kClient = u8s(u8"Łódź Żółć Gęślą Jaźń");

// The UI languages by the setting "lang" (read at start), with the code a
// request's "lang" takes where it knows one.
struct Language {
  int lang;
  const char* name;
  const char* code;  // nullptr: only the setting chooses the language
};
constexpr Language kLanguages[] = {{0, "Polish", "pl"},    {1, "English", "en"}, {2, "German", "de"},
                                   {7, "Russian", "ru"},   {3, "Czech", nullptr}, {4, "French", nullptr},
                                   {5, "Italian", nullptr}, {6, "Spanish", nullptr}};

// What a printout must show in every language (Polish letters of the data
// and of the labels: settings and the program's own Polish texts) and texts
// of some UI languages with their own letters, as UTF-8.
struct Lettered {
  std::vector<std::string> texts;
  std::map<int, std::string> own = {};
};
const std::map<std::string, Lettered> kLettered = {
    {"/Faktura_1.pdf",
     {{kOwnFirm, kClient, u8s(u8"Bank Spółdzielczy w Łodzi"), u8s(u8"Uszczelka głowicy"),
       u8s(u8"Płatne przelewem, dziękujemy"), u8s(u8"Nazwa towaru/usługi")},
      {{2, u8s(u8"Käufer:")}, {3, u8s(u8"Množství")}, {4, u8s(u8"Quantité")}, {7, u8s(u8"Счёт-фактура")}}}},
    {"/Faktura_VAT_1.pdf", {{kOwnFirm, kClient, u8s(u8"Uszczelka głowicy"), u8s(u8"Ilość"), u8s(u8"Wartość")}}},
    {"/Dowod_Przyjecia_do_Naprawy_1.pdf",
     {{kOwnFirm, kClient, u8s(u8"DOWÓD PRZYJĘCIA SPRZĘTU"), u8s(u8"w ciągu 90 dni"), u8s(u8"słychać stuki")},
      {{4, u8s(u8"tél.")}, {7, u8s(u8"тел.")}}}},
    {"/Protokol_przyjecia_1.pdf", {{kOwnFirm, kClient}}},
    {"/Dossier_Naprawy_1.pdf", {{kOwnFirm, kClient, u8s(u8"Uszczelka głowicy")}, {{6, u8s(u8"N.º")}}}},
    {"/Protokol_Naprawy_1.pdf", {{kOwnFirm, u8s(u8"Wykonane czynności i wymienione części")}}},
    {"/Karta_uslug_1.pdf",
     {{kOwnFirm, kClient, u8s(u8"U S Ł U G"), u8s(u8"Podpis prowadzącego prace"), u8s(u8"w ciągu 14 dni"),
       u8s(u8"dojazd od strony podwórza")},
      {{4, u8s(u8"Quantité")}, {7, u8s(u8"Стоимость")}}}},
};

// --- every printout in every UI language ------------------------------------------

// The workshop's sums in words: the dossier's 2063,18 and the card's 2171,33
// in full words, the currency and the grosze.
const std::map<int, std::pair<const char8_t*, const char8_t*>> kAmountWords = {
    {0, {u8"dwa tysiące sześćdziesiąt trzy zł osiemnaście gr.", u8"dwa tysiące sto siedemdziesiąt jeden zł trzydzieści trzy gr."}},
    {1, {u8"two thousand sixty three zł eighteen gr.", u8"two thousand one hundred seventy one zł thirty three gr."}},
    {2, {u8"zweitausenddreiundsechzig zł achtzehn gr.", u8"zweitausendhundert einundsiebzig zł dreiunddreißig gr."}},
    {3, {u8"dva tisíce šedesát tři zł osmnáct gr.", u8"dva tisíce sto sedmdesát jedna zł třicet tři gr."}},
    {4, {u8"deux mille soixante-trois zł dix-huit gr.", u8"deux mille cent soixante et onze zł trente-trois gr."}},
    {5, {u8"duemila sessantatre zł diciotto gr.", u8"duemila centosettantuno zł trentatre gr."}},
    {6, {u8"dos mil sesenta y tres zł dieciocho gr.", u8"dos mil ciento setenta y uno zł treinta y tres gr."}},
    {7, {u8"две тысячи шестьдесят три zł восемнадцать gr.", u8"две тысячи сто семьдесят один zł тридцать три gr."}},
};

class EveryLanguage : public Printouts {
 protected:
  // Switches the running program to the language: by the request's "lang"
  // where it knows the language's code, else by the setting, read when the
  // program starts again on the same install directory.
  void speak(const Language& l) {
    if (l.code) {
      site_->server().get(std::string("/?lang=") + l.code + "&sess_code=" + site_->code());
      return;
    }
    ASSERT_EQ(site_->stop(), 0);
    std::ofstream(site_->server().file("ustawienia.txt"), std::ios::binary)
        << kal::pages::settings_with({{"lang", std::to_string(l.lang)}});
    ASSERT_TRUE(site_->server().restart()) << site_->log();
    ASSERT_TRUE(site_->enter()) << site_->log();
  }
  // The printout at path, read by qpdf and poppler without a complaint
  // where asked: its words (UTF-8), and its text as they read one after the
  // other.
  void fetch(const std::string& path, bool readers, std::vector<kaltest::Word>* words, std::string* text) {
    const HttpReply r = site_->server().get(path + "?sess_code=" + site_->code());
    ASSERT_EQ(r.body.rfind("%PDF", 0), 0u) << r.body.substr(0, 300);
    const std::string pdf = site_->server().file("printout.pdf");
    std::ofstream(pdf, std::ios::binary) << r.body;
    if (readers) {
      EXPECT_EQ(kaltest::qpdf_problems(pdf), "");
      EXPECT_EQ(kaltest::poppler_problems(pdf), "");
    }
    *words = kaltest::pdf_words(pdf, true);
    text->clear();
    for (const kaltest::Word& w : *words) *text += w.text + " ";
  }
};

// Every kind in each of the eight UI languages, one program for them all:
// no word leaves its page or runs into another, the Polish letters of the
// data and of the labels read back as they were written whichever font draws
// them, the dossier and the service card say their sums in words with the
// grosze, and the intake protocol carries the repair's data in place of the
// labels of its form.  qpdf and poppler read each file without a complaint
// in the languages whose files differ in their fonts: Polish, Russian
// (Cyrillic) and French (Western letters).
TEST_F(EveryLanguage, PrintoutsAreSoundAndReadRight) {
  const char* const kinds[] = {
      "/Dowod_Przyjecia_do_Naprawy_1.pdf", "/Protokol_przyjecia_1.pdf", "/Protokol_Naprawy_1.pdf",
      "/Gwarancja_Na_Naprawe_1.pdf",       "/Zgloszenie_Reklamacji_1.pdf", "/Dossier_Naprawy_1.pdf",
      "/Karta_Gwarancyjna_1.pdf",          "/Faktura_1.pdf",            "/Faktura_VAT_1.pdf",
      "/Karta_uslug_1.pdf",                "/Naprawy_list.pdf",         "/Kod_kreskowy_1.pdf",
  };
  start({}, lettered_shop());
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.name);
    speak(l);
    const bool readers = l.lang == 0 || l.lang == 4 || l.lang == 7;
    for (const std::string kind : kinds) {
      // The label holds the repair's number alone.
      if (kind == "/Kod_kreskowy_1.pdf" && l.lang != 0) continue;
      SCOPED_TRACE(kind);
      std::vector<kaltest::Word> words;
      std::string text;
      fetch(kind, readers, &words, &text);
      EXPECT_FALSE(words.empty());
      EXPECT_EQ(kaltest::words_off_the_page(words), "");
      EXPECT_EQ(kaltest::overlapping_words(words), "");

      if (const auto it = kLettered.find(kind); it != kLettered.end()) {
        std::vector<std::string> wanted = it->second.texts;
        if (auto own = it->second.own.find(l.lang); own != it->second.own.end()) wanted.push_back(own->second);
        std::string missing;
        for (const std::string& want : wanted)
          if (!kal::pages::has(text, want)) missing += "[" + want + "] ";
        EXPECT_EQ(missing, "") << text;
      }
      const auto& [dossier, card] = kAmountWords.at(l.lang);
      if (kind == "/Dossier_Naprawy_1.pdf") {
        EXPECT_TRUE(kal::pages::has(text, u8s(dossier))) << text;
      }
      if (kind == "/Karta_uslug_1.pdf") {
        EXPECT_TRUE(kal::pages::has(text, u8s(card))) << text;
      }
      if (kind == "/Protokol_przyjecia_1.pdf") {
        const std::string accepted = [&] {
          kal::test::UiLanguage guard(l.lang);
          return std::string(from_td(kal::workshop::kAccepted));
        }();
        for (const std::string& data :
             {accepted, std::string("Skuter Vento Sirion 50 4T, Sirion 50"), std::string("42 111 22 33"),
              std::string("12345 km"), std::string("QMB139-00012345"), std::string("WX 12345")})
          EXPECT_TRUE(kal::pages::has(text, data)) << data << "\n" << text;
        for (const char* label : {"Marka i model", "Numer kontaktowy", "STEROWNIK", "Podpis osoby", "Dane zakladu0"})
          EXPECT_FALSE(kal::pages::has(text, label)) << label << "\n" << text;
      }
    }
  }
}

// --- words of every script and headings keep together ------------------------------

// The workshop with two more repairs of the scooter whose fault texts are a
// Russian name, alone and after a Polish word: the Polish UI draws it in
// the Unicode font beside its own, the Russian UI in Cyrylica.
const std::string kRussianName = u8s(u8"Ольга Петрова");

Files shop_with_russian_names() {
  const std::string name = [] {
    kal::test::UiLanguage polish(0);
    return utf82win(kRussianName);
  }();
  std::vector<Naprawy> repairs = {kal::workshop::finished_repair()};
  const std::string faults[] = {name, "Zgłaszająca: " + name};
  for (const std::string& fault : faults) {
    Naprawy r = kal::workshop::finished_repair();
    r.Id = static_cast<uint32_t>(repairs.size() + 1);
    r.numer = std::to_string(1233 + repairs.size()) + "/2026";
    r.opis_uszkodzenia = fault;
    repairs.push_back(r);
  }
  Files files = shop();
  for (auto& [file, content] : files)
    if (file == "dat/Naprawy.dat") content = kal::tables::table_file(repairs);
  return files;
}

// Where lines are wrapped, every word is measured by the font that draws
// it: the Russian name stays on one line of the acceptance receipt, its
// service copy, the dossier and the warranty claim, in the Polish UI as in
// the Russian one.  The claim's heading of its parts list keeps each of its
// captions whole, though the line beside the logo is shorter.
TEST_F(EveryLanguage, WordsOfEveryScriptAndHeadingsKeepTogether) {
  const char* const kinds[] = {"Dowod_Przyjecia_do_Naprawy", "Dowod_Przyjecia_dla_serwisu", "Dossier_Naprawy",
                               "Zgloszenie_Reklamacji"};
  start({}, shop_with_russian_names());
  for (const Language& l : {kLanguages[0], kLanguages[3]}) {
    SCOPED_TRACE(l.name);
    speak(l);
    const std::vector<std::string> captions = [&] {
      kal::test::UiLanguage guard(l.lang);
      return std::vector<std::string>{win2utf8(tr(179)), win2utf8(tr(239)), win2utf8(tr(180))};
    }();
    for (const char* kind : kinds) {
      for (const char* repair : {"2", "3"}) {
        SCOPED_TRACE(std::string(kind) + " of repair " + repair);
        const HttpReply r = site_->server().get("/" + std::string(kind) + "_" + repair + ".pdf?sess_code=" + site_->code());
        ASSERT_EQ(r.body.rfind("%PDF", 0), 0u) << r.body.substr(0, 300);
        const std::string pdf = site_->server().file("printout.pdf");
        std::ofstream(pdf, std::ios::binary) << r.body;
        const std::string text = kaltest::run("pdftotext -enc UTF-8 " + kaltest::shell_quote(pdf) + " -", false).out;
        EXPECT_TRUE(kal::pages::has(text, kRussianName)) << text;
        if (std::string(kind) != "Zgloszenie_Reklamacji") continue;
        for (const std::string& caption : captions) EXPECT_TRUE(kal::pages::has(text, caption)) << caption << "\n" << text;
      }
    }
  }
}

}  // namespace

// The shipped annual-inspection print view ("PrzegladRoczny.htm", page 244)
// shows every annual-inspection field the settings define, with its label
// and the value typed on the repair's page, under the settings' row
// headings; a slot without a label, or beyond the rows the settings lay
// out, is not printed.  Against the real program.
#include <gtest/gtest.h>

#include <string>

#include "tests/kal_pages.hpp"

namespace {

using kal::pages::form_fields;
using kal::pages::has;
using kal::pages::Params;
using kal::pages::Site;

std::string settings() {
  return kal::pages::settings_with({{"ext_roczna_s00_text", "Hamulce"},
                                    {"ext_roczna_s01_text", "Opony"},
                                    {"ext_roczna_s03_text", "Oświetlenie"},
                                    {"ext_roczna_s05_text", "Poza wierszami"},
                                    {"ext_roczna_rows_count", "2"},
                                    {"ext_roczna_row01_text", "Elektryka"}});
}

TEST(AnnualPrint, ShowsEveryFieldTheSettingsDefineWithItsLabel) {
  Site site({{"ustawienia.txt", settings()}});
  ASSERT_TRUE(site.start()) << site.log();
  // A repair taken in, then its annual inspection typed on its page.
  site.post({{"n_30", "Nowa Naprawa"}});
  site.post({{"Wlasciciel.Firmy_nazwa", "Jan Kowalski"},
             {"Wlasciciel.Firmy_telefon", "600 100 200"},
             {"SerwisNew_Serwis_nr_rej", "WX 1234"},
             {"SerwisNew_Serwis_nr_ramy", "VF1AAA"},
             {"SerwisNew_Serwis_model", "Clio"},
             {"SerwisNew_Serwis_kolor", "szary"},
             {"SerwisNew_Serwis_przebieg", "1000"},
             {"SerwisNew_Serwis_nr_silnika", "K9K"},
             {"SerwisNew_Serwis_typ", "typ Clio"},
             {"NaprawyNew_Naprawy_Id_Towary__przyjety", "1"},
             {"NaprawyNew_Naprawy_opis_uszkodzenia", "przegląd"},
             {"n_30", site.setting("Przyjmij_towar_button")}});
  const std::string page = site.get("/naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", "1"}});
  ASSERT_TRUE(has(page, "NAME=\"SerwisNew_Naprawy_roczna_s03\"")) << page;
  Params form = form_fields(page);
  const std::pair<std::string, std::string> typed[] = {{"SerwisNew_Naprawy_roczna_s00", "sprawne <OK>"},
                                                       {"SerwisNew_Naprawy_roczna_s01", "zużyte 50%"},
                                                       {"SerwisNew_Naprawy_roczna_s02", "bez etykiety"},
                                                       {"SerwisNew_Naprawy_roczna_s03", "działa"}};
  for (auto& [k, v] : form)
    for (const auto& [name, value] : typed)
      if (k == name) v = value;
  form.emplace_back("n_31", site.setting("Zatwierdz_button"));
  site.post(form, "/naprawa.htm");
  ASSERT_TRUE(has(site.dat("Naprawy_roczna"), "'zużyte 50%'")) << site.dat("Naprawy_roczna");

  const std::string print = site.get("/PrzegladRoczny.htm", {{"n_244", "h"}, {"nomenu", "1"}, {"Naprawy_Id", "1"}});
  const struct {
    const char* part;
    bool shown;
  } parts[] = {
      {"<tr><td><b>Hamulce:</b> sprawne &lt;OK&gt;</td><td><b>Opony:</b> zużyte 50%</td></tr>", true},
      {"<tr><td colspan=2><b>Elektryka</b></td></tr>", true},
      {"<tr><td>&nbsp;</td><td><b>Oświetlenie:</b> działa</td></tr>", true},
      {"bez etykiety", false},
      {"Poza wierszami", false},
      {"Naprawy_roczna_pola", false},
  };
  for (const auto& p : parts) EXPECT_EQ(has(print, p.part), p.shown) << p.part << "\n" << print;
  // The rest of the view is there as before.
  EXPECT_TRUE(has(print, "Jan Kowalski")) << print;
  EXPECT_TRUE(has(print, "WX 1234")) << print;
}

}  // namespace

/*
 * Builds the plain-text contents of a repair's pages, each function appending to the caller's
 * string: the report to an outside service with its numbered list of sent items, the protocol and
 * warranty expanded from install-directory templates, and the older receipt and dossier. The
 * report caps its list and its whole page at kTextSize - 1 with cut_to_size. The templates read
 * session variables, so the warranty puts its values under fixed prefixes before running one,
 * inside an mgs_form_keep. The receipt and dossier share one sequence of blocks (firm, title,
 * owner, equipment, description), and the dossier adds its transaction's goods after it.
 */
#include "mages/repairs/mgs_Naprawy_pdf_texts.hpp"

#include <cstdio>
#include <string>

#include "lib/codepage.hpp"
#include "lib/convert.hpp"
#include "lib/qq.hpp"
#include "lib/slownie.hpp"
#include "mages/equipment/mgs_Serwis0.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/firms/mgs_Naprawy_wykonawcy0.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/goods/mgs_Transakcje_pdf.hpp"
#include "mages/mgs_form_keep.hpp"
#include "mages/qq_main.hpp"
#include "mages/repairs/mgs_Naprawy0.hpp"
#include "mages/repairs/mgs_Naprawy_fields.hpp"
#include "mages/repairs/mgs_Naprawy_pdf.hpp"
#include "pdf/pdfpage.hpp"
#include "server/sess.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"

namespace {

// The cap for one piece of page text; cut_to_size trims to one less than this, so the report's
// list and then its whole page each stay within it.
constexpr std::size_t kTextSize = 8192;

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string plain(const char* key) { return ustawienia_get_remove_html(key); }

// The text broken into lines of the text page, each letter as wide as the
// font that draws it.
std::string wrapped(const std::string& t, int first, int next) {
  return pdf_text_divided(t, first, next, kPdfTextPageFont);
}

// The value is formatted into a 512-byte buffer, and snprintf truncates a longer result instead of
// writing past it.
std::string fmt(const char* format, const char* value) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

void cut_to_size(std::string& text) {
  text.resize(win_text_fit(text, kTextSize - 1));
}

std::string own_firm_name() {
  // Firm 1's name, turned into an empty string when none is found, so a null pointer never reaches
  // std::string.
  const char* n = Firmy_nazwa(1);
  return n ? n : "";
}

// Expands a template of the install directory into the page text.
void run_template(const char* name, std::string& text) {
  // The template's output gathers in the shared qq_pdf_text: clearing it first drops anything left
  // from an earlier run, and clearing it afterwards keeps this output out of the next one.
  qq_pdf_text.clear();
  qq_run(name, [](char c) { pdf_qqc(c); }, [](const char* n, std::size_t len) { qq_pdf(n, len); });
  text += qq_pdf_text;
  qq_pdf_text.clear();
}

// The firm as form variables under the prefix, when it exists.
void firm_vars(uint32_t Id, const char* prefix) {
  // Id 0 skips the lookup, and a firm that is not found sets no variables, so the template sees
  // none under that prefix.
  if (const Firmy* f = Id ? kal::glue<Firmy>::find(Id) : nullptr) mgs_Firmy_to_ht(f, prefix, "");
}

}  // namespace

int mgs_pdf_Zgloszenie_Naprawy(std::string& text, const Naprawy_fields& fields) {
  const Naprawy& r = fields._Naprawy;
  // The heading row of the list; the 28 blanks line the later headings up over the padded name and
  // count columns.
  std::string parts = plain("Lp_text") + " " + tr(179) + blanks(28) + tr(239) + " " + tr(180) + "\n";
  // Without the table the list is only its heading.
  if (Serwis_zewnetrzny_tab* t = _mgs ? _mgs->_Serwis_zewnetrzny_tab : nullptr) {
    Serwis_zewnetrzny_ref* ref = Serwis_zewnetrzny_tab_gets_Id_Naprawy(t, r.Id, VTAB_CMP_EQUAL);
    unsigned long n = 0;
    for (tab_ref_elem* e = ref ? ref->first : nullptr; e; e = e->next) {
      const Serwis_zewnetrzny* item = vtab_row<Serwis_zewnetrzny>(e);
      if (!item) continue;
      char head[64];
      // Only rows that resolve get a number: if the second of three refs yields no row, the others
      // are numbered 1 and 2.
      std::snprintf(head, sizeof head, "%lu. ", ++n);
      const char* name = Towary_nazwa(item->Id_Towary__serwis_zewnetrzny);
      // The name is padded to 38 columns and the count right-aligned in 6; the damage text then
      // wraps at 34 columns on its first line and 81 on the following ones.
      parts += head + fmt(" %-38s", name ? name : "") + fmt(" %6s ", from_gzl0(item->liczba_sztuk));
      parts += wrapped(item->cechy_uszkodzenia.str(), 34, 81) + "\n";
    }
    // The ref list returned by the lookup is freed once the rows have been read.
    if (ref) Serwis_zewnetrzny_ref_delete(&ref);
  }
  // The list is cut before it goes into the page, and the page is cut again as a whole at 152.
  cut_to_size(parts);

  std::string page;
  page += "    " + std::string(tr(181)) + " " + r.numer.str() + "\n";
  page += blanks(57) + tr(182) + "\n";
  page += fields._Towary__przyjety.nazwa.str() + "\n";
  page += std::string(tr(183)) + ": " + from_td(fields._Transakcje.data_transkacji) + "\n";
  page += blanks(7) + plain("nr_ramy_text") + ": " + r.nr_ramy.str() + "\n\n";
  page += std::string(tr(184)) + ":\n\n" + parts + "\n";
  page += " " + std::string(tr(185)) + blanks(5) + "\n";
  page += wrapped(r.opis_uszkodzenia.str(), 81, 81) + "\n\n\n\n";
  page += std::string(tr(186)) + " " + fields._Firmy__naprawiajacy.nazwa.str() + blanks(8) + tr(187) + ":\n\n\n\n\n\n";
  page += "  " + std::string(tr(188)) + blanks(15) + plain("Data_odpowiedzi_text") + blanks(8) + tr(189) + "\n";
  page += "  " + std::string(from_td(r.data_odpowiedzi)) + blanks(16);
  page += std::string(from_td(r.data_wplywu)) + "\n\n\n";
  page += fields._Naprawy_typy.uwagi.str() + "\n";
  cut_to_size(page);
  text += page;
  return 0;
}

int mgs_pdf_Naprawy_protokol(std::string& text) {
  // As in the warranty below, the FIRMA_WLASNA value only feeds the template and the session's
  // form state comes back at scope end.
  mgs_form_keep keep;
  sess_put("FIRMA_WLASNA", own_firm_name().c_str());
  run_template(tr(218), text);
  return 0;
}

int mgs_pdf_Gwarancja_Na_Naprawe(std::string& text, const Naprawy_fields& fields) {
  // Everything set here is for the template only: the form state of the
  // session comes back afterwards.
  mgs_form_keep keep;
  const Naprawy& r = fields._Naprawy;
  sess_put("FIRMA_WLASNA", own_firm_name().c_str());
  sess_put("NR_NAPRAWY", r.numer.c_str());
  sess_put("NAPRAWA_ZAKONCZENIE", from_td(r.data_zakonczenia_rzeczywista));
  firm_vars(1, "WLASNA_");
  firm_vars(r.Id_Firmy__klient, "KLIENT_");
  firm_vars(Naprawy_wykonawcy_Id_Firmy(r.Id_Naprawy_wykonawcy), "WYKONAWCA_");
  mgs_Naprawy_to_ht(&r, "PROTOKOL_", "");
  sess_put("Nazwa_sprzetu", fields._Towary__przyjety.nazwa.c_str());
  // Id 0 means the repair has no such record, so its prefix gets no variables.
  if (fields._Serwis.Id != 0) mgs_Serwis_to_ht(&fields._Serwis, "SerwisNew_", "");
  if (fields._Towary__przyjety.Id != 0) mgs_Towary_to_ht(&fields._Towary__przyjety, "SPRZET_", "");
  run_template(tr(217), text);
  return 0;
}

// --- the plain-text receipt and dossier of old --------------------------------------------

int mgs_pdf_Naprawa_head(std::string& text, const Naprawy_fields& fields, const char* title) {
  text += std::string(title ? title : "") + " " + fields._Naprawy.numer.str() + "\n";
  text += plain("Data_przyjecia_text") + ": " + from_td(fields._Naprawy.data_wplywu) + "\n\n";
  return 0;
}

int mgs_pdf_Naprawiajacy_info(std::string& text, const Naprawy_fields& fields) {
  const Firmy& f = fields._Firmy__naprawiajacy;
  text += f.nazwa.str() + "\n" + ulica_if_not_empty(f.ulica.c_str(), "\n");
  text += f.kod_pocztowy.str() + " " + f.miasto.str() + "\n";
  text += plain("NIP_text") + " " + f.NIP.str() + "\n";
  // The phone line is written only when a number exists; the NIP line is always written, even when
  // empty.
  if (!f.telefon.empty()) text += std::string(tr(175)) + " " + f.telefon.str() + "\n";
  text += "\n";
  return 0;
}

int mgs_pdf_Wlasciciel_info(std::string& text, const Naprawy_fields& fields) {
  // With force_is_other set to 1 the whole owner block is left out, including its trailing blank
  // line.
  if (force_is_other == 1) return 0;
  const Firmy& c = fields._Firmy__klient;
  text += plain("Wlasciciel_pdf_text") + ": " + c.nazwa.str() + "\n" + ulica_if_not_empty(c.ulica.c_str(), "\n");
  text += c.kod_pocztowy.str() + " " + c.miasto.str() + "\n";
  if (!c.telefon.empty()) text += std::string(tr(175)) + " " + c.telefon.str() + "\n";
  text += "\n";
  return 0;
}

int mgs_pdf_Sprzet_info(std::string& text, const Naprawy_fields& fields) {
  const Naprawy& r = fields._Naprawy;
  text += plain("sprzet_text") + ": " + fields._Towary__przyjety.nazwa.str() + "\n";
  text += plain("nr_rej_text") + ": " + r.nr_rej.str() + "\n";
  text += plain("nr_ramy_text") + ": " + r.nr_ramy.str() + "\n";
  text += plain("model_text") + ": " + r.model.str() + "\n\n";
  return 0;
}

namespace {

// The firm, the title with the number, the owner, the equipment, and the
// description under its label.
void plain_document(std::string& text, const Naprawy_fields& fields, const char* title_key, const char* label_key,
                    const std::string& description) {
  mgs_pdf_Naprawiajacy_info(text, fields);
  mgs_pdf_Naprawa_head(text, fields, ustawienia_get(title_key));
  mgs_pdf_Wlasciciel_info(text, fields);
  mgs_pdf_Sprzet_info(text, fields);
  // The description wraps at 81 columns on every line, under its label.
  text += plain(label_key) + "\n" + wrapped(description, 81, 81) + "\n";
}

}  // namespace

int mgs_pdf_Dowod_Przyjecia_do_Naprawy(std::string& text, const Naprawy_fields& fields) {
  plain_document(text, fields, "DOWOD_PRZYJECIA_SPRZETU_DO_NAPRAWY__nr_text", "Dowod_przyjecia_opis",
                 fields._Naprawy.opis_uszkodzenia.str());
  return 0;
}

int mgs_pdf_Naprawy_Dossier(std::string& text, const Naprawy_fields& fields) {
  plain_document(text, fields, "D_O_S_S_I_E_R___N_A_P_R_A_W_Y__nr_text", "Opis_naprawy_text",
                 fields._Naprawy.opis_naprawy.str());
  // A blank line separates the description from the goods of the repair's transaction.
  text += "\n";
  mgs_pdf_Transakcje_Dossier(text, fields._Naprawy.Id_Transakcje);
  return 0;
}

/*
 * Imports firms from a CSV file cell by cell, writes the firm table to a CSV of fourteen text
 * fields, and writes the firms that have an e-mail address as a 92-column address book. During an
 * import, Firmy_import_z_csv builds a name index in g_names and feeds every cell to
 * Firma_csv_manage. For each line, column 0 finds or adds a firm (take_name) and keeps a copy in
 * Firma_csv_last together with csv_last_line. Columns 1 to 13 of that same line are then written
 * into the stored firm. Both exports fill a buffer from new_buffer with a header line and one line
 * per firm from each_by_id, then hand it to write_file.
 */
#include "mages/firms/mgs_Firmy_csv.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/codepage.hpp"
#include "lib/csv.hpp"
#include "lib/txt_utils.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/glue_impl.hpp"
#include "platform/paths.hpp"
#include "platform/textfile.hpp"
#include "server/form_values.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/texts.hpp"

// The firm that the cells of the current line go to, as a copy of its record. Column 0 resets it
// to an empty Firmy, so an Id of 0 means the line has no firm.
Firmy Firma_csv_last;

namespace {

// The line Firma_csv_last belongs to.
uint32_t csv_last_line = 0;

// Longest import file name taken.
constexpr std::size_t kMaxPath = 1023;

// The text with its one "%s" replaced by arg (never used as a format).
std::string with_arg(const char* text, const std::string& arg) {
  // A null text gives an empty string, and only the first "%s" is replaced. For example, "x %s y"
  // with arg "f.csv" becomes "x f.csv y". A '%' inside the path is never read as a conversion.
  std::string s = text ? text : "";
  const std::size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, arg);
  return s;
}

// The caller must pass a non-null text. An empty text counts as blank, and only spaces, tabs, CR
// and LF count as blank.
bool blank_only(const char* text) {
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
  return true;
}

// Columns 1 to 13 of an import line: the field each one fills.
constexpr ostr Firmy::*kColumns[] = {
    &Firmy::opis,    &Firmy::NIP, &Firmy::ulica, &Firmy::kod_pocztowy, &Firmy::miasto,       &Firmy::bank_nazwa,
    &Firmy::konto,   &Firmy::telefon, &Firmy::fax, &Firmy::email,      &Firmy::www_page,     &Firmy::nr_gadu_gadu,
    &Firmy::nr_skype,
};

// The heartbeat on every hundredth line, and whenever a second has gone by
// since the last one (a slow disk, a huge table).
void heartbeat(uint32_t line) {
  using clock = std::chrono::steady_clock;
  // last is shared by every call of every import. It moves only when the watchdog is saved, so the
  // one-second rule measures time from the last save, whichever rule caused it.
  static clock::time_point last{};
  const clock::time_point now = clock::now();
  if (line % 100 == 0 || now - last >= std::chrono::seconds(1)) {
    save_watchdog();
    last = now;
  }
}

// The firms by name, for one run of the import: the first firm (in table
// order) of each name, built once, so that an import of many firms takes one
// pass.
class Names {
 public:
  // emplace never overwrites an existing key, so of several firms with the same name the first in
  // table order is indexed. Empty rows are skipped, and a null table gives an empty index.
  explicit Names(Firmy_tab* tab) {
    for (Firmy_listelem* e = tab ? tab->first : nullptr; e; e = e->next)
      if (e->row) ids_.emplace(e->row->nazwa.str(), e->row->Id);
  }
  // The Id is looked up again in the table, so the caller gets the stored row. The result is null
  // when the name is unknown or that Id is no longer found.
  const Firmy* find(Firmy_tab* tab, const char* name) const {
    const auto it = ids_.find(name);
    return it == ids_.end() ? nullptr : Firmy_tab_get_Id(tab, it->second, VTAB_CMP_EQUAL);
  }
  // A firm added during the run is indexed here, so a later line with the same name reuses it
  // instead of adding a second firm. An existing entry for that name is kept.
  void added(const Firmy& f) { ids_.emplace(f.nazwa.str(), f.Id); }

 private:
  std::unordered_map<std::string, uint32_t> ids_;
};

// The names of the import in progress; a handler called outside an import
// looks its name up alone.
std::unique_ptr<Names> g_names;

// The name cell of a line: the firm of that name, else a new one.
void take_name(uint32_t line, const char* name) {
  Firmy_tab* tab = glue_root<Firmy>::tab();
  if (!tab) return;
  std::optional<Names> own;
  // Outside an import, g_names is null, so a temporary index over the whole table is built for
  // this one call. own lives until the function returns, so the reference stays valid.
  const Names& names = g_names ? *g_names : own.emplace(tab);
  if (const Firmy* found = names.find(tab, name)) {
    // The later cells of this line update the existing firm rather than a new one.
    Firma_csv_last = *found;
    appz(line);
    app(". ");
    app(tr(28));
    app_text(name);
    app(": \n");
    app("<br>\n");
    return;
  }
  Firmy f{};
  // Every string field is set to "" so that no text field of the new firm is left without a value.
  // The fields that follow then get their defaults.
  vtab_meta<Firmy>::for_each_field([&](auto fld) {
    using F = decltype(fld);
    if constexpr (F::letter == 's') F::of(f) = "";
  });
  f.nazwa = name;
  // Type 1 is FIRMY_TYP_KLIENT, and flags 0 means the firm is not deleted.
  f.Id_Firmy_typy = 1;
  f.Id_Panstwa = 1;
  f.czas_modyfikacji = std::time(nullptr);
  f.flags = 0;
  uint32_t max_id = 0;
  Firmy_tab_max_Id(tab, &max_id);
  // The new Id is one above the highest. For example, a highest Id of 41 gives 42, and an empty
  // table (max_id stays 0) gives 1. At 0xFFFFFFFF the sum wraps to 0, which the next line refuses.
  f.Id = max_id + 1;
  // On failure, Firma_csv_last stays the empty firm set at column 0, so the check in
  // Firma_csv_manage drops the rest of the line's cells.
  if (f.Id == 0 || Firmy_tab_insert(tab, &f) != 0) {
    std::printf("Firma_csv_manage(): line %lu: the firm '%s' could not be added\n", static_cast<unsigned long>(line),
                name);
    return;
  }
  if (g_names) g_names->added(f);
  Firma_csv_last = f;
  appz(line);
  app(". ");
  app(tr(27));
  app(": \n");
  app_text(name);
  app("<br>\n");
}

// A name typed for a file of the install directory, as the program's text;
// its name on disk (disk_name) stays there too.
bool confined(const char* path) {
  // A path is refused when it is null, longer than 1023 bytes, fails path_is_confined, or has a
  // disk name that name_within does not place inside the install directory.
  return path && std::strlen(path) <= kMaxPath && kal::path_is_confined(path) &&
         kal::name_within("", disk_name(path)) == 0;
}

int write_file(strbuf* buf, const char* path) {
  // The buffer is terminated first so that strlen can find the end of the text. The text is then
  // converted by text_to_disk before it is written.
  strbuf_terminate(buf);
  return reply_file_write(disk_name(path), kal::text_to_disk(std::string_view(buf->data, std::strlen(buf->data))));
}

// A refused name on the console, cut to a readable length.
void say_refused(const char* who, const char* path) {
  const std::string name = path ? std::string(path).substr(0, 200) : "";
  std::printf("%s(): the file name '%s' is refused\n", who, name.c_str());
}

// A buffer sized for the firm table: 2000 per firm and 10000 more.
strbuf* new_buffer() {
  Firmy_tab* tab = glue_root<Firmy>::tab();
  const uint64_t firms = tab && tab->size > 0 ? static_cast<uint64_t>(tab->size) : 0;
  // For example, 50 firms give 50*2000+10000 = 110000 bytes, and a missing or empty table gives
  // 10000. The cap of 1<<26 keeps the cast to uint32_t from cutting the value.
  return strbuf_new(static_cast<uint32_t>(std::min<uint64_t>(firms * 2000 + 10000, 1u << 26)));
}

// --- the address book ------------------------------------------------------------------

enum class Src { none, nazwa, ulica, miasto, kod_pocztowy, fax, telefon, email, display, konto, fixed };

// One address-book column. title goes into the header, src picks the firm field that fills the
// column, and text is used only for Src::fixed.
struct Contact {
  const char* title;
  Src src;
  const char* text;  // for Src::fixed
};

// The header and every row both walk this table, so they stay in the same column order. The
// static_assert below pins the count at 92.
constexpr Contact kContacts[] = {
    {"Tytuł", Src::none, nullptr},
    {"Imię", Src::none, nullptr},
    {"Drugie imię", Src::none, nullptr},
    {"Nazwisko", Src::nazwa, nullptr},
    {"Sufiks", Src::none, nullptr},
    {"Firma", Src::none, nullptr},
    {"Dział", Src::none, nullptr},
    {"Stanowisko", Src::none, nullptr},
    {"Adres służbowy - ulica", Src::ulica, nullptr},
    {"Adres służbowy - ulica 2", Src::none, nullptr},
    {"Adres służbowy - ulica 3", Src::none, nullptr},
    {"Adres służbowy - miejscowość", Src::miasto, nullptr},
    {"Adres służbowy - województwo", Src::none, nullptr},
    {"Adres służbowy - kod pocztowy", Src::kod_pocztowy, nullptr},
    {"Adres służbowy - kraj", Src::none, nullptr},
    {"Adres domowy - ulica", Src::none, nullptr},
    {"Adres domowy - ulica (2)", Src::none, nullptr},
    {"Adres domowy - ulica (3)", Src::none, nullptr},
    {"Adres domowy - miejscowość", Src::none, nullptr},
    {"Adres domowy - województwo", Src::none, nullptr},
    {"Adres domowy - kod pocztowy", Src::none, nullptr},
    {"Adres domowy - kraj", Src::none, nullptr},
    {"Inny adres - ulica", Src::none, nullptr},
    {"Inny adres - ulica 2", Src::none, nullptr},
    {"Inny adres - ulica 3", Src::none, nullptr},
    {"Inny adres - miejscowość", Src::none, nullptr},
    {"Inny adres - województwo", Src::none, nullptr},
    {"Inny adres - kod pocztowy", Src::none, nullptr},
    {"Inny adres - kraj", Src::none, nullptr},
    {"Telefon asystenta", Src::none, nullptr},
    {"Faks służbowy", Src::fax, nullptr},
    {"Telefon służbowy", Src::none, nullptr},
    {"Telefon służbowy 2", Src::none, nullptr},
    {"Wywołanie zwrotne", Src::none, nullptr},
    {"Telefon w samochodzie", Src::none, nullptr},
    {"Główny telefon do firmy", Src::none, nullptr},
    {"Faks domowy", Src::none, nullptr},
    {"Telefon domowy", Src::none, nullptr},
    {"Telefon domowy 2", Src::none, nullptr},
    {"ISDN", Src::none, nullptr},
    {"Telefon komórkowy", Src::telefon, nullptr},
    {"Inny faks", Src::none, nullptr},
    {"Inny telefon", Src::none, nullptr},
    {"Pager", Src::none, nullptr},
    {"Telefon podstawowy", Src::none, nullptr},
    {"Radiotelefon", Src::none, nullptr},
    {"Telefon TTY/TDD", Src::none, nullptr},
    {"Teleks", Src::none, nullptr},
    {"Adres e-mail", Src::email, nullptr},
    {"Typ poczty e-mail", Src::fixed, "SMTP"},
    {"Wyświetlana nazwa e-mail", Src::display, nullptr},
    {"Adres e-mail 2", Src::none, nullptr},
    {"Rodzaj e-mail 2", Src::none, nullptr},
    {"Wyświetlana nazwa e-mail 2", Src::none, nullptr},
    {"Adres e-mail 3", Src::none, nullptr},
    {"Rodzaj e-mail 3", Src::none, nullptr},
    {"Wyświetlana nazwa e-mail 3", Src::none, nullptr},
    {"Charakter", Src::fixed, "Normalny"},
    {"Domowa skrzynka pocztowa", Src::none, nullptr},
    {"Dzieci", Src::none, nullptr},
    {"Hobby", Src::none, nullptr},
    {"Imię i nazwisko asystenta", Src::none, nullptr},
    {"Informacje rozliczeniowe", Src::none, nullptr},
    {"Inicjały", Src::none, nullptr},
    {"Inna skrzynka pocztowa", Src::none, nullptr},
    {"Internetowe informacje wolny/zajęty", Src::none, nullptr},
    {"Język", Src::none, nullptr},
    {"Kategorie", Src::none, nullptr},
    {"Konto", Src::konto, nullptr},
    {"Lokalizacja", Src::none, nullptr},
    {"Lokalizacja biura", Src::none, nullptr},
    {"Menedżer", Src::none, nullptr},
    {"Notatki", Src::none, nullptr},
    {"Numer ewidencyjny w organizacji", Src::none, nullptr},
    {"Osoba polecająca", Src::none, nullptr},
    {"PESEL", Src::none, nullptr},
    {"Płeć", Src::fixed, "Nieokreślone"},
    {"Priorytet", Src::fixed, "Normalna"},
    {"Prywatne", Src::fixed, "FAŁSZ"},
    {"Przebieg", Src::none, nullptr},
    {"Rocznica", Src::fixed, "00-0-0"},
    {"Serwer katalogowy", Src::none, nullptr},
    {"Słowa kluczowe", Src::none, nullptr},
    {"Służbowa skrzynka pocztowa", Src::none, nullptr},
    {"Strona sieci Web", Src::none, nullptr},
    {"Urodziny", Src::fixed, "00-0-0"},
    {"Użytkownik 1", Src::none, nullptr},
    {"Użytkownik 2", Src::none, nullptr},
    {"Użytkownik 3", Src::none, nullptr},
    {"Użytkownik 4", Src::none, nullptr},
    {"Współmałżonek", Src::none, nullptr},
    {"Zawód", Src::none, nullptr},
};
static_assert(std::size(kContacts) == 92);

std::string contact_value(const Contact& c, const Firmy& f) {
  switch (c.src) {
    case Src::none: return "";
    case Src::nazwa: return f.nazwa.str();
    case Src::ulica: return f.ulica.str();
    case Src::miasto: return f.miasto.str();
    case Src::kod_pocztowy: return f.kod_pocztowy.str();
    case Src::fax: return f.fax.str();
    case Src::telefon: return f.telefon.str();
    case Src::email: return f.email.str();
    case Src::display: return f.nazwa.str() + " (" + f.email.str() + ")";
    case Src::konto: return f.konto.str();
    case Src::fixed: return c.text;
  }
  // This line is reached only for a value outside the listed enumerators.
  return "";
}

}  // namespace

// --- the import ----------------------------------------------------------------------------

int Firma_csv_manage(uint32_t line, uint32_t column, const char* text) {
  // The heartbeat comes before the header check, so the cells of the header line count too.
  heartbeat(line);
  if (line == 0) return 0;
  if (column == 0) {
    // A line starts without a firm: its cells never reach the firm of an
    // earlier line.
    Firma_csv_last = Firmy{};
    csv_last_line = line;
    // The line is only reported here. A blank name is skipped further down, and Firma_csv_last
    // stays empty, so every other cell of the line is dropped.
    if (!text || blank_only(text)) {
      std::printf("Firma_csv_manage(): line %lu has no name, its cells are left out\n",
                  static_cast<unsigned long>(line));
    }
  }
  // A null cell gives -1 and an empty cell gives -2. The import's callback ignores both results.
  if (!text) return -1;
  if (!text[0]) return -2;
  // A cell our export guarded against spreadsheet formulas holds its text.
  const std::string cell = csv_text_of(text);
  // An overlong cell is left out. If it is the name cell, the line keeps the empty firm set above
  // and loses all its cells.
  if (kal::form_text_length(cell) > kal::form_text_max) {
    std::printf("Firma_csv_manage(): line %lu column %lu: a text of %zu bytes, left out\n",
                static_cast<unsigned long>(line), static_cast<unsigned long>(column), cell.size());
    return 0;
  }
  if (column == 0) {
    if (!blank_only(cell.c_str())) take_name(line, cell.c_str());
    return 0;
  }
  // Column c fills kColumns[c-1], so column 2 fills NIP. Columns beyond 13 are ignored.
  if (column > std::size(kColumns)) return 0;
  // This check drops cells of a line whose name cell made no firm. It also drops cells of a line
  // whose column 0 never arrived, because csv_last_line then still names an earlier line.
  if (Firma_csv_last.Id == 0 || csv_last_line != line) return 0;
  // The cell goes straight into the stored firm: the file's Windows-1250
  // text (our own export's) byte for byte.  No form or session variable
  // carries it, so an import of many firms takes one pass.
  if (!kal::glue<Firmy>::find(Firma_csv_last.Id)) {
    std::printf("Firma_csv_manage(Id=%ld): Brak w bazie !\n", static_cast<long>(Firma_csv_last.Id));
    return 0;
  }
  kal::glue<Firmy>::set_by_action(Firma_csv_last.Id, kColumns[column - 1], cell.c_str());
  return 0;
}

int Firmy_import_z_csv() {
  std::string path = var_s("Firmy_import_plik");
  // An empty or missing file variable falls back to "firmy.csv".
  if (!not_empty(path.c_str())) path = "firmy.csv";
  app("<h4>");
  app(tr(5));
  app("</h4>\n");

  // Both pieces of state are reset so that no firm from an earlier call receives cells from this
  // file.
  Firma_csv_last = Firmy{};
  csv_last_line = 0;
  const bool allowed = confined(path.c_str());
  if (!allowed) say_refused("Firmy_import_z_csv", path.c_str());
  // The name index is built only for an allowed path. A refused path skips the load and gives rc =
  // -1.
  if (allowed) g_names = std::make_unique<Names>(glue_root<Firmy>::tab());
  const int rc = allowed ? csv_load_within("", disk_name(path).c_str(), [](uint32_t line, uint32_t column, const char* text) {
    Firma_csv_manage(line, column, text);
  })
                         : -1;
  // The index is dropped on every path, so a later take_name outside an import builds its own.
  g_names.reset();
  // On failure, the error shows text 13 with the escaped path, and the page returns 0 without
  // saving.
  if (rc != 0) {
    errorDisplay(with_arg(tr(13), kal::html_text(path)).c_str());
    return 0;
  }
  // The state is cleared after a successful load so that a later call starts without a firm.
  Firma_csv_last = Firmy{};
  mgs_Firmy_del_ht("", "");
  // A failed write is told where the request ends.
  return glue_root<Firmy>::save() != 0 ? -1 : 0;
}

// --- the firm export ---------------------------------------------------------------------------

int mgs_Firmy_row_to_csv(strbuf* buf, const Firmy* f, char separator) {
  // A null buffer or a null firm gives -1.
  if (!buf || !f) return -1;
  // The name comes first, followed by the thirteen fields in kColumns order. An exported line
  // therefore maps column 0 to the name and columns 1 to 13 to the same fields when it is
  // imported.
  const ostr* cells[] = {&f->nazwa,   &f->opis,       &f->NIP,   &f->ulica,   &f->kod_pocztowy,
                         &f->miasto,  &f->bank_nazwa, &f->konto, &f->telefon, &f->fax,
                         &f->email,   &f->www_page,   &f->nr_gadu_gadu,       &f->nr_skype};
  // Every cell, the last one included, is followed by the separator. An import of this line
  // therefore meets an empty 15th cell, which it ignores.
  for (const ostr* cell : cells) {
    csv_app_text(buf, cell->c_str(), separator);
    strbuf_appendc(buf, separator);
  }
  strbuf_append(buf, "\n");
  return 0;
}

int mgs_Firmy_to_csv(char separator, const char* path) {
  // A refused path returns -1 before any buffer is allocated.
  if (!confined(path)) {
    say_refused("mgs_Firmy_to_csv", path);
    return -1;
  }
  strbuf* buf = new_buffer();
  if (!buf) return -1;
  // These header names follow the order of the row cells and also end with a separator.
  for (const char* name : {"nazwa", "opis", "NIP", "ulica", "kod_pocztowy", "miasto", "bank_nazwa", "konto", "telefon",
                           "fax", "email", "www_page", "nr_gadu_gadu", "nr_skype"}) {
    strbuf_append(buf, name);
    strbuf_appendc(buf, separator);
  }
  strbuf_append(buf, "\n");
  // The row writer does not look at the flags, so it writes whichever firms each_by_id hands it.
  kal::glue<Firmy>::each_by_id([&](const Firmy& f) { mgs_Firmy_row_to_csv(buf, &f, separator); });
  const int rc = write_file(buf, path);
  // The buffer is freed whatever the write returned.
  strbuf_delete(&buf);
  return rc;
}

// --- the address book ------------------------------------------------------------------

int mgs_Firmy_email_row_to_csv(strbuf* buf, const Firmy* f, char separator) {
  if (!buf || !f) return -1;
  // A firm without an e-mail address writes nothing and still returns 0.
  if (!not_empty(f->email.c_str())) return 0;
  bool first = true;
  for (const Contact& c : kContacts) {
    // Separators go only between cells, so these lines, unlike the firm export's, have no trailing
    // separator.
    if (!first) strbuf_appendc(buf, separator);
    first = false;
    csv_app_text(buf, contact_value(c, *f).c_str(), separator);
  }
  strbuf_append(buf, "\n");
  return 0;
}

int mgs_Firmy_email_to_csv(char separator, const char* path) {
  if (!confined(path)) {
    say_refused("mgs_Firmy_email_to_csv", path);
    return -1;
  }
  strbuf* buf = new_buffer();
  if (!buf) return -1;
  bool first = true;
  for (const Contact& c : kContacts) {
    if (!first) strbuf_append(buf, ",");
    first = false;
    strbuf_append(buf, c.title);
  }
  strbuf_append(buf, "\n");
  kal::glue<Firmy>::each_by_id([&](const Firmy& f) { mgs_Firmy_email_row_to_csv(buf, &f, separator); });
  const int rc = write_file(buf, path);
  strbuf_delete(&buf);
  return rc;
}

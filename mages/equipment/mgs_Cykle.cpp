/*
 * Keeps the service cycles of the equipment: it finds an item's cycle, works out its next due time
 * and due state, fills the session variables for the equipment form and the list of due cycles,
 * stores a typed cycle, and confirms a service through the cycle's OK button. The list and each
 * row share state through the session: every row shown records its last and next service as form
 * facts (mgs_Serwis_Cykle_OK_shown). mgs_Serwis_Cykle_OK then acts only while those facts still
 * match the stored cycle. The pages call mgs_Serwis_Cykle_refused before they store anything, and
 * mgs_Serwis_Cykle_update checks the period again.
 */
#include "mages/equipment/mgs_Cykle.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "lib/convert.hpp"
#include "lib/qq.hpp"
#include "mages/equipment/mgs_Cykle0.hpp"
#include "mages/glue_impl.hpp"
#include "mages/mgs_form_shown.hpp"
#include "mages/qq_main.hpp"
#include "server/msgs.hpp"
#include "server/oo_texts.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"

using G = kal::glue<Cykle>;

namespace {

// A cycle's "OK" names its cycle: "cykle_id_<Id>" (the equipment list, the
// cycles due).
[[maybe_unused]] const bool kRecordNames = kal::form_record_names(
    {{.table = "Cykle", .name = "cykle_id_", .shape = kal::record_name::button_name}});

// Seconds in a day: periods are stored in days, and times in seconds.
constexpr std::int64_t kDay = 86400;

std::int64_t now_t() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The last of the cycles a query gives.
template <class Q>
const Cykle* last_of(Q query) {
  // Without a table there is nothing to find, so the result is null.
  Cykle_tab* t = G::tab();
  if (!t) return nullptr;
  // The query gives a list of hits that this function owns: it walks the whole list, keeping the
  // last row that is not null, and then deletes it.
  Cykle_ref* hits = query(t);
  const Cykle* found = nullptr;
  for (tab_ref_elem* e = hits ? hits->first : nullptr; e; e = e->next)
    if (const Cykle* c = vtab_row<Cykle>(e)) found = c;
  if (hits) Cykle_ref_delete(&hits);
  return found;
}

}  // namespace

namespace kal {

// The result is a multiple of the period counted from start. If that multiple falls within a day
// after last, the next multiple is used instead. Example: start 0, days 7, last on day 13.5 gives
// n on day 14, which is within a day of last, so the result is day 20.5. With last on day 10, n is
// day 14, which is returned. now is used only when the period is below one day.
std::int64_t cykle_next_due(std::int64_t start, std::int64_t last, std::int64_t days, std::int64_t now) {
  if (days < 1) return now;
  const std::int64_t p = days * kDay;
  const std::int64_t n = start + ((last - start) / p + 1) * p;
  if (last + kDay <= n) return n;
  // With a period of exactly one day, last + p equals last + kDay, so the result is last + kDay.
  return last + p > last + kDay ? last + p : last + kDay;
}

// Example: days 7, last on day 0. At now = day 6.5, d + kDay is 7.5 days, which is at least the
// period, so the result is 1. At day 7 the result is 2.
int cykle_state(std::int64_t last, std::int64_t days, std::int64_t now) {
  if (days < 1) return 0;
  const std::int64_t p = days * kDay;
  const std::int64_t d = now - last;
  if (d >= p) return 2;
  if (d + kDay >= p) return 1;
  return 0;
}

// A null or empty text is never passed to date_text_valid.
bool cykle_date_readable(const char* text) { return text && *text && date_text_valid(text); }

}  // namespace kal

const Cykle* mgs_Cykle_get_by_Serwis_Id(std::uint32_t Id_Serwis) {
  return last_of([&](Cykle_tab* t) { return Cykle_tab_gets_Id_Serwis(t, Id_Serwis, VTAB_CMP_EQUAL); });
}

const Cykle* mgs_Cykle_get_by_Id(std::uint32_t Id) {
  return last_of([&](Cykle_tab* t) { return Cykle_tab_gets_Id(t, Id, VTAB_CMP_EQUAL); });
}

// Uses the current time only for a period below one day, where the next due time is now.
std::int64_t mgs_Cykle_calc_nastepna_naprawa_t(const Cykle* cycle) {
  if (!cycle) return 0;
  return kal::cykle_next_due(cycle->data_start, cycle->data_aktualna, cycle->okres1, now_t());
}

int mgs_Serwis_Cykle_get_do_zatwierdzenia(const Cykle* cycle) {
  if (!cycle) return 0;
  return kal::cykle_state(cycle->data_aktualna, cycle->okres1, now_t());
}

// The outputs are set to their values for "no cycle" first, so the early return for a null cycle
// or a period below one day leaves exactly those.
int mgs_Serwis_Cykle_get_data_nastepnej_naprawy(std::string* date, std::string* colour, std::string* html,
                                                std::string* current, const Cykle* cycle) {
  // The texts go into templates, which escape them: no cycle is an empty
  // text there; the HTML output is markup.
  if (date) date->clear();
  if (colour) *colour = "black";
  if (html) *html = "&nbsp;";
  if (current) current->clear();
  if (!cycle || cycle->okres1 < 1) return 0;
  const int state = mgs_Serwis_Cykle_get_do_zatwierdzenia(cycle);
  const std::string next = from_td(mgs_Cykle_calc_nastepna_naprawa_t(cycle));
  // Once a cycle is shown, html starts empty, not "&nbsp;", so a cycle that is not due gets an
  // empty html text.
  if (html) html->clear();
  if (state == 2) {
    if (html) *html = "<FONT COLOR=red>" + next + "</FONT>";
    if (colour) *colour = "red";
  } else if (state == 1) {
    if (html) *html = next;
  } else {
    if (colour) *colour = "green";
  }
  if (date) *date = next;
  if (current) *current = from_td(cycle->data_aktualna);
  return 0;
}

int mgs_Serwis_Cykle_set_vars(std::uint32_t Id_Serwis, bool keep_typed) {
  // For a new item (Id_Serwis 0) with keep_typed, the start and the period the user typed stay in
  // the session. In every other case they are cleared with the rest.
  if (!keep_typed || Id_Serwis != 0) {
    sess_put("Cykle_data_start", "");
    sess_put("Cykle_okres1", "");
  }
  sess_put("Cykle_data_nastepnej_naprawy", "");
  sess_put("Cykle_kolor_nastepnej_naprawy", "black");
  sess_put("Cykle_data_aktualnej_naprawy", "");
  sess_put("Cykle_Id", "-1");
  const Cykle* c = mgs_Cykle_get_by_Serwis_Id(Id_Serwis);
  if (!c) return 0;
  std::string date, colour, current;
  mgs_Serwis_Cykle_get_data_nastepnej_naprawy(&date, &colour, nullptr, &current, c);
  sess_put("Cykle_data_start", from_td(c->data_start));
  sess_put("Cykle_okres1", from_i(c->okres1));
  sess_put("Cykle_data_nastepnej_naprawy", date.c_str());
  sess_put("Cykle_kolor_nastepnej_naprawy", colour.c_str());
  sess_put("Cykle_data_aktualnej_naprawy", current.c_str());
  sess_put("Cykle_Id", from_z(c->Id));
  return 0;
}

namespace {

// The typed period: a whole number of days within 0..36500 (blanks around
// it allowed); false for anything else.
bool read_period(const char* text, std::int32_t* days) {
  // Leading blanks are skipped by strtoll, and trailing blanks and tabs are skipped below. " 30 "
  // reads as 30, while "30d", "-1" and "36501" are refused.
  if (!text) return false;
  char* end = nullptr;
  // strtoll sets errno only on failure, so errno is reset first to tell overflow apart from a
  // stale value.
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  if (v < 0 || v > CYKLE_OKRES_MAX) return false;
  *days = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

bool kal::cykle_period_ok(const char* text) {
  std::int32_t days = 0;
  // An empty period counts as acceptable: it means no period, and it is stored as 0 days.
  return !text || !*text || read_period(text, &days);
}

bool mgs_Serwis_Cykle_refused() {
  const std::string period = var_s("Cykle_okres1");
  if (kal::cykle_period_ok(period.c_str())) return false;
  std::printf("mgs_Serwis_Cykle_update(): period '%s' refused, not within 0..%d days\n", period.c_str(),
              CYKLE_OKRES_MAX);
  errorDisplay(kal::msg(kal::m::cycle_period_refused));
  return true;
}

int mgs_Serwis_Cykle_update(std::uint32_t Id_Serwis) {
  const std::string start = var_s("Cykle_data_start");
  const std::string period = var_s("Cykle_okres1");
  const Cykle* c = mgs_Cykle_get_by_Serwis_Id(Id_Serwis);
  // A form with no cycle typed makes none; one that empties the fields of
  // a stored cycle stores that.
  const bool typed = kal::var_typed("Cykle_data_start") || kal::var_typed("Cykle_okres1");
  // Nothing happens when both fields are empty, unless a stored cycle exists and the form posted
  // the fields. Emptying a stored cycle therefore stores a period of 0, which is never due.
  if (start.empty() && period.empty() && !(c && typed)) return 0;
  if (mgs_Serwis_Cykle_refused()) return -5;
  std::int32_t days = 0;
  // The result is not checked because mgs_Serwis_Cykle_refused has already accepted this text.
  if (!period.empty()) read_period(period.c_str(), &days);
  if (!c) mgs_Cykle_del_ht("CykleNew.", "");
  sess_put("CykleNew.Cykle_Id_Serwis", from_z(Id_Serwis));
  sess_put("CykleNew.Cykle_data_start", start.c_str());
  // A new cycle counts its last service from its start date.
  sess_put("CykleNew.Cykle_data_aktualna", start.c_str());
  sess_put("CykleNew.Cykle_okres1", from_i(days));
  if (!c) return mgs_Cykle_create();
  // A stored cycle takes what the form typed.
  const std::uint32_t id = c->Id;
  sess_put("CykleNew.Cykle_Id", from_z(id));
  // Only data_start and okres1 are written, so the stored date of the last service stays.
  kal::glue<Cykle>::save_typed(id, "", "", {"data_start"});
  kal::glue<Cykle>::save_typed_as<&Cykle::okres1>(id, "Cykle_okres1", days);
  glue_root<Cykle>::save();
  return 0;
}

namespace {
// The last service and the next one the page showed of the cycle, which
// its "OK" confirms.
std::string ok_fact(std::uint32_t cycle_id) { return "Cykle." + std::to_string(cycle_id) + ".data_aktualna"; }
// Session keys, one per cycle, under which the shown values are kept for the OK button to compare.
std::string due_fact(std::uint32_t cycle_id) { return "Cykle." + std::to_string(cycle_id) + ".nastepna"; }
}  // namespace

void mgs_Serwis_Cykle_OK_shown(const Cykle& cycle) {
  kal::form_fact_put(ok_fact(cycle.Id), std::to_string(cycle.data_aktualna));
  kal::form_fact_put(due_fact(cycle.Id), std::to_string(mgs_Cykle_calc_nastepna_naprawa_t(&cycle)));
}

int mgs_Serwis_Cykle_OK(std::uint32_t cycle_id, const char* date) {
  sess_put("backhref", "");
  const Cykle* c = mgs_Cykle_get_by_Id(cycle_id);
  if (!c) return -1;
  // The service the page showed as the last one is the last one still.
  if (const std::string* shown = kal::form_fact(ok_fact(cycle_id));
      shown && std::strtoll(shown->c_str(), nullptr, 10) != c->data_aktualna) {
    std::printf("mgs_Serwis_Cykle_OK(Cykle_Id=%d): the page showed another last service, nothing confirmed\n",
                static_cast<int>(cycle_id));
    errorDisplay(kal::msg(kal::m::cycle_confirmed_meanwhile, {from_td(c->data_aktualna)}).c_str());
    return -3;
  }
  // ... and the next service it showed falls when it did: nobody changed
  // the cycle's start or period meanwhile.
  if (const std::string* shown = kal::form_fact(due_fact(cycle_id));
      shown && std::strtoll(shown->c_str(), nullptr, 10) != mgs_Cykle_calc_nastepna_naprawa_t(c)) {
    std::printf("mgs_Serwis_Cykle_OK(Cykle_Id=%d): the page showed another next service, nothing confirmed\n",
                static_cast<int>(cycle_id));
    // For a period below one day the next due time would just be the current time, so "-" is shown
    // instead.
    const std::string next = c->okres1 >= 1 ? from_td(mgs_Cykle_calc_nastepna_naprawa_t(c)) : "-";
    errorDisplay(kal::msg(kal::m::cycle_changed_meanwhile, {next}).c_str());
    return -3;
  }
  std::string text = date ? date : "";
  // An empty or null date confirms the service at the next due time itself.
  if (text.empty()) {
    text = from_td(mgs_Cykle_calc_nastepna_naprawa_t(c));
    std::printf("mgs_Serwis_Cykle_OK(Cykle_Id=%d) nastepna_naprawa_t=%s\n", static_cast<int>(cycle_id), text.c_str());
  } else {
    std::printf("mgs_Serwis_Cykle_OK(Cykle_Id=%d) Cykle_data_aktualnej_naprawy=%s\n", static_cast<int>(cycle_id),
                text.c_str());
    if (!kal::cykle_date_readable(text.c_str())) {
      std::printf("mgs_Serwis_Cykle_OK(Cykle_Id=%d): the date '%s' cannot be read, the cycle is left as it was\n",
                  static_cast<int>(cycle_id), text.c_str());
      errorDisplay(kal::msg(kal::m::cycle_date_unreadable, {kal::html_text(text)}).c_str());
      return -2;
    }
  }
  // The text is put into the session and read back with var_t, which turns it into a time the same
  // way the form's date fields are read.
  sess_put("CykleNew.Cykle_data_aktualna", text.c_str());
  const std::int64_t when = var_t("CykleNew.Cykle_data_aktualna");
  G::set_by_action<&Cykle::data_aktualna>(cycle_id, when);
  glue_root<Cykle>::save();
  return 0;
}

int mgs_Serwis_Cykle_do_zatwierdzenia_elem_display(const Cykle* cycle) {
  if (!cycle) return 0;
  std::string date, colour, current;
  mgs_Serwis_Cykle_get_data_nastepnej_naprawy(&date, &colour, nullptr, &current, cycle);
  // Records the facts that the template's OK button will be checked against in
  // mgs_Serwis_Cykle_OK.
  mgs_Serwis_Cykle_OK_shown(*cycle);
  sess_put("Cykle_Id", from_z(cycle->Id));
  sess_put("Cykle_Id_Serwis", from_z(cycle->Id_Serwis));
  sess_put("Cykle_data_nastepnej_naprawy", date.c_str());
  sess_put("Cykle_kolor_nastepnej_naprawy", colour.c_str());
  sess_put("Cykle_data_aktualnej_naprawy", current.c_str());
  return qq_run("Sprzet_cykl.htm", appc, qq_main);
}

int mgs_Serwis_Cykle_do_zatwierdzenia_lista() {
  Cykle_tab* t = G::tab();
  // Without a table, the page gets no table markup at all.
  if (!t) return 0;
  app("<table border=0>\n");
  // Cycles are visited in Id order, and only those due within a day or overdue get a row.
  G::each_by_id([&](const Cykle& c) {
    if (c.okres1 >= 1 && mgs_Serwis_Cykle_get_do_zatwierdzenia(&c) > 0) mgs_Serwis_Cykle_do_zatwierdzenia_elem_display(&c);
  });
  app("</table>\n");
  return 0;
}

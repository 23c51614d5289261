#include "mages/repairs/mgs_Naprawy0.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "db/vtab_departures.hpp"
#include "lib/convert.hpp"
#include "lib/vtab_lang.hpp"
#include "mages/glue_impl.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"

MGS_GLUE_DEFINE(Naprawy)

using G = kal::glue<Naprawy>;

// --- reading a repair ----------------------------------------------------------------

void glue_desc<Naprawy>::after_get(Naprawy& r) {
  // The states before the acceptance are shown as accepted.
  if (r.Id_Naprawy_stany <= NAPRAWY_STAN_PRZYJETA) r.Id_Naprawy_stany = NAPRAWY_STAN_PRZYJETA;
}

void glue_desc<Naprawy>::missing_record(Naprawy& r) {
  const std::int64_t now = std::time(nullptr);
  r.data_wplywu = now;
  r.data_odpowiedzi = now;
  r.data_wyceny = now;
  r.data_naprawienia_szacunkowa = now;
  r.data_zakonczenia_rzeczywista = now;
  r.data_odbioru = 0;
  r.Id_Naprawy_typy = 1;
  r.Id_Naprawy_stany = NAPRAWY_STAN_NOWA;
  r.Id_Firmy__naprawiajacy = g_Naprawy_Id_Firmy__naprawiajacy;
}

// --- creating a repair ---------------------------------------------------------------

int mgs_Naprawy_create(uint32_t Id) {
  // A second post of the same acceptance form is stopped by its draft
  // (mgs_Naprawy_new): a new repair that merely resembles an earlier one
  // (the same car on the same day) is a repair of its own.
  if (Id == 0 || G::find(Id)) {
    std::printf("mgs_Naprawy_create(Id=%lu): %s, nothing inserted !\n", static_cast<unsigned long>(Id),
                Id == 0 ? "no key" : "a repair has this key already");
    return -1;
  }
  return G::create_keyed(Id, "NaprawyNew_", "", [](Naprawy& r) {
    r.Id_Transakcje = 0;
    r.Id_Firmy__naprawiajacy = g_Naprawy_Id_Firmy__naprawiajacy;
  });
}

// --- saving the form ---------------------------------------------------------------

int mgs_Naprawy_update(uint32_t Id) {
  G::staged s;
  if (!G::stage(s, Id)) {
    std::printf("mgs_Naprawy_update(Id=%ld): Brak Naprawy w bazie !\n", static_cast<long>(Id));
    return -1;
  }
  // The session holds the repair form of the repair the request is for
  // (mages/mgs_form_keys.hpp), or none at all when it no longer keeps a copy
  // of it: what the form typed is stored all the same, as what it typed is
  // told by the form itself.
  const std::uint32_t held = var_z("NaprawyNew_Naprawy_Id");
  if (held != Id && held != 0) {
    std::printf("mgs_Naprawy_update(Id=%ld): the form holds repair Id=%ld, nothing saved\n", static_cast<long>(Id),
                static_cast<long>(held));
    errorDisplay(kal::msg(kal::m::repair_foreign_form, {std::to_string(Id), std::to_string(held)}).c_str());
    return -1;
  }
  if (held == 0) sess_put("NaprawyNew_Naprawy_Id", from_z(Id));

  // The repair's copies of the equipment data, from the values of the
  // equipment form that the request typed: its number goes into the
  // repair's `rodzaj`, the rest into the field of the same name.  The
  // repair's `typ` (the protocol's fault description) and `nr_silnika` (its
  // remarks) are its own.
  int rc = 0;
  const auto copy = [&](const char* var, auto member) {
    (void)member;
    const int r = G::save_typed_as<decltype(member)::value>(Id, var, var_s(var));
    if (r != 0) rc = r;
  };
  copy("SerwisNew_Serwis_numer", kal::member_c<&Naprawy::rodzaj>{});
  copy("SerwisNew_Serwis_model", kal::member_c<&Naprawy::model>{});
  copy("SerwisNew_Serwis_kolor", kal::member_c<&Naprawy::kolor>{});
  copy("SerwisNew_Serwis_nr_rej", kal::member_c<&Naprawy::nr_rej>{});
  copy("SerwisNew_Serwis_nr_ramy", kal::member_c<&Naprawy::nr_ramy>{});
  copy("SerwisNew_Serwis_przebieg", kal::member_c<&Naprawy::przebieg>{});
  copy("SerwisNew_Serwis_wyposazenie", kal::member_c<&Naprawy::wyposazenie>{});

  // Then the fields of the repair form the request typed: whatever changed
  // since the form was shown (the state, the document, the cost, the flags a
  // colleague, a button or a printout set) is kept.  The repairing firm
  // stays the one the repair was created with.
  const int own = G::save_typed(Id, "NaprawyNew_", "",
                                {"numer", "data_wplywu", "Id_Firmy__klient", "Id_Naprawy_typy", "Id_Towary__przyjety",
                                 "Id_Naprawy_stany", "opis_uszkodzenia", "data_odpowiedzi", "szacunkowa_wycena",
                                 "data_wyceny", "data_naprawienia_szacunkowa", "data_zakonczenia_rzeczywista",
                                 "data_odbioru", "opis_naprawy", "Id_Transakcje", "koszt_naprawy", "flags",
                                 "Id_Naprawy_wykonawcy", "model", "kolor", "typ", "rodzaj", "nr_rej", "nr_ramy",
                                 "nr_silnika", "przebieg", "wyposazenie", "Id_Naprawy_przyjmujacy"});
  if (own != 0) rc = own;
  glue_root<Naprawy>::save();
  return rc;
}

int mgs_Naprawy_update_typ(uint32_t Id, const char* prefix) {
  return G::update_field<vtab_meta<Naprawy>::f_typ>(Id, prefix);
}

int mgs_Naprawy_upd_Id_Firmy__klient(uint32_t Id, uint32_t value) {
  bool found = false;
  const int rc = G::set_by_action<&Naprawy::Id_Firmy__klient>(Id, value, &found);
  if (!found) std::printf("mgs_Naprawy_upd_Id_Firmy__klient(Id=%ld): Brak w bazie !\n", static_cast<long>(Id));
  return rc;
}

// --- keys and numbers ------------------------------------------------------------------

// The keys of repairs the loads dropped count as the table's own
// (db/vtab_departures.hpp): a new repair never takes one.
int Naprawy_tab_max_Id_lo(Naprawy_tab* tab, uint32_t* out) {
  std::uint32_t best = vtab_departures_of<Naprawy>().highest_damaged(1, NAPRAWY_ID_PLANOWANE - 1);
  for (Naprawy_listelem* e = tab ? tab->first : nullptr; e; e = e->next)
    if (e->row && e->row->Id < NAPRAWY_ID_PLANOWANE && e->row->Id > best) best = e->row->Id;
  if (out) *out = best;
  return 0;
}

int Naprawy_tab_max_Id_hi(Naprawy_tab* tab, uint32_t* out) {
  std::uint32_t best =
      std::max(NAPRAWY_ID_PLANOWANE, vtab_departures_of<Naprawy>().highest_damaged(NAPRAWY_ID_PLANOWANE + 1));
  for (Naprawy_listelem* e = tab ? tab->first : nullptr; e; e = e->next)
    if (e->row && e->row->Id > best) best = e->row->Id;
  if (out) *out = best;
  return 0;
}

namespace {

int current_year() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

}  // namespace

const char* Naprawy_prev_numer(int planned) {
  char pattern[32];
  std::snprintf(pattern, sizeof pattern, "*%d", current_year());
  Naprawy_tab* tab = glue_root<Naprawy>::tab();
  Naprawy_ref* hits = tab ? Naprawy_tab_gets_numer(tab, pattern, VTAB_CMP_LIKE) : nullptr;
  int best = 0;
  const char* numer = "";
  auto consider = [&](const Naprawy& r) {
    const int seq = to_i(r.numer.c_str());  // the leading sequence, clamped to an int
    const bool in_range = planned ? seq > static_cast<int>(NAPRAWY_ID_PLANOWANE) - 1
                                  : seq <= static_cast<int>(NAPRAWY_ID_PLANOWANE) - 1;
    if (in_range && seq > best) {
      best = seq;
      numer = r.numer.c_str();
    }
  };
  for (tab_ref_elem* e = hits ? hits->first : nullptr; e; e = e->next)
    if (const Naprawy* r = vtab_row<Naprawy>(e)) consider(*r);
  if (hits) Naprawy_ref_delete(&hits);
  // A number a dropped repair had (printed for its customer, perhaps) is
  // never given again.
  for (const auto& [key, r] : vtab_dropped_rows<Naprawy>())
    if (!r.numer.is_null() && vtab_chkpatrn(r.numer.c_str(), pattern, static_cast<long>(std::strlen(pattern))) != 0)
      consider(r);
  if (planned && best < static_cast<int>(NAPRAWY_ID_PLANOWANE) + 1) return "1000000";
  return numer;
}

const char* Naprawy_new_numer(int planned) {
  static char buf[256];
  buf[0] = 0;
  const int year = current_year();
  const char* s = Naprawy_prev_numer(planned);
  const std::size_t len = std::strlen(s);
  if (len > 5 && to_i(s + len - 4) < year) {
    std::snprintf(buf, sizeof buf, "%d/%s%d", planned ? 1000001 : 1, "", year);
    return buf;
  }
  long long seq = to_i(s);
  if (seq < 0) seq = 0;
  std::snprintf(buf, sizeof buf, "%lld/%s%d", seq + 1, "", year);
  return buf;
}

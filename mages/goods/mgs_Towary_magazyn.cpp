/*
 * Changes goods counts and prices and the per-warehouse stock rows. towary_move and
 * towary_magazyn_move change only the in-memory tables. The C-style wrappers call them and then
 * write the table's file. A count or price that is not finite is reported on the console and
 * skipped.
 */
#include "mages/goods/mgs_Towary_magazyn.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "lib/convert.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "server/ustawienia.hpp"

namespace {

bool finite_or_say(const char* what, uint32_t id, const double* v) {
  // A null pointer means the value was not given, and it passes.
  if (!v || std::isfinite(*v)) return true;
  std::printf("Towary_update(Id=%lu): %s is not a finite number, left out\n", static_cast<unsigned long>(id), what);
  return false;
}

}  // namespace

namespace kal {

int towary_move(uint32_t Id, const double* delta, const double* purchase, const double* sale) {
  using G = kal::glue<Towary>;
  const Towary* goods = G::find(Id);
  // An unknown Id changes nothing and still returns 0.
  if (!goods) return 0;
  const uint32_t services = to_z(ustawienia_get("Typ_towaru_uslugi"));
  const double count = goods->liczba_sztuk;
  // Each of the three values is applied on its own: a refused count does not stop the prices.
  if (delta && goods->Id_Towary_typy != services && finite_or_say("the count", Id, delta))
    G::set_by_action<&Towary::liczba_sztuk>(Id, count + *delta);
  if (purchase && finite_or_say("the purchase price", Id, purchase))
    G::set_by_action<&Towary::ostatnia_cena_kupna>(Id, *purchase);
  if (sale && finite_or_say("the sale price", Id, sale)) G::set_by_action<&Towary::cena_sprzedazy>(Id, *sale);
  return 0;
}

int towary_magazyn_move(uint32_t Id_Towary, uint32_t Id_Magazyny, double delta) {
  Towary_magazyn_tab* t = glue_root<Towary_magazyn>::tab();
  if (!t) return -1;
  if (!std::isfinite(delta)) {
    std::printf("Towary_magazyn_update(Id_Towary=%lu): the count is not a finite number, left out\n",
                static_cast<unsigned long>(Id_Towary));
    return 0;
  }
  // The first matching row in table order gets delta added, and its set result is returned.
  for (Towary_magazyn_listelem* e = t->first; e; e = e->next) {
    if (!e->row || e->row->Id_Towary != Id_Towary || e->row->Id_Magazyny != Id_Magazyny) continue;
    return kal::glue<Towary_magazyn>::set_by_action<&Towary_magazyn::liczba_sztuk>(e->row->Id,
                                                                                  e->row->liczba_sztuk + delta);
  }
  uint32_t max = 0;
  // A nonzero return from max_id is taken as an empty table, so the new row gets Id 1.
  const bool any = Towary_magazyn_tab_max_Id(t, &max) == 0;
  // Stops before max + 1 wraps to 0.
  if (any && max == UINT32_MAX) {
    std::printf("Towary_magazyn_update(): no free Id left, the movement is not stored !\n");
    return -1;
  }
  Towary_magazyn row{};
  row.Id = any ? max + 1 : 1;
  row.liczba_sztuk = delta;
  row.Id_Towary = Id_Towary;
  row.Id_Magazyny = Id_Magazyny;
  return Towary_magazyn_tab_insert(t, &row) == 0 ? 0 : -1;
}

}  // namespace kal

int Towary_update(uint32_t Id, const double* delta, const double* purchase, const double* sale) {
  // towary_move's result is ignored, and the file is written even when nothing changed.
  kal::towary_move(Id, delta, purchase, sale);
  glue_root<Towary>::save();
  return 0;
}

const Towary_magazyn* Towary_magazyn_select(uint32_t Id_Towary, uint32_t Id_Magazyny) {
  Towary_magazyn_tab* t = glue_root<Towary_magazyn>::tab();
  if (!t) return nullptr;
  for (Towary_magazyn_listelem* e = t->first; e; e = e->next)
    if (e->row && e->row->Id_Towary == Id_Towary && e->row->Id_Magazyny == Id_Magazyny) return e->row;
  return nullptr;
}

int Towary_magazyn_update(uint32_t Id_Towary, uint32_t Id_Magazyny, double delta) {
  const int rc = kal::towary_magazyn_move(Id_Towary, Id_Magazyny, delta);
  glue_root<Towary_magazyn>::save();
  return rc;
}

int Towary_Zeruj_stany() {
  std::vector<uint32_t> ids;
  // The Ids are gathered first; the counts are changed only after the walk over the table ends.
  if (!kal::glue<Towary>::each_by_id([&](const Towary& t) { ids.push_back(t.Id); })) {
    std::printf("Towary_Zeruj_stany() tab_ref==NULL !\n");
    return -2;
  }
  for (const uint32_t id : ids) kal::glue<Towary>::set_by_action<&Towary::liczba_sztuk>(id, 0.0);
  glue_root<Towary>::save();
  return 0;
}

// The Ids the form screen checks against their tables.
#include <string_view>

#include "db/Jednostki_metryczne.hpp"
#include "db/Magazyny.hpp"
#include "db/Stawki_VAT.hpp"
#include "db/Towary.hpp"
#include "mages/glue_impl.hpp"

namespace kal {

namespace {

bool warehouse(std::uint32_t id) {
  auto* t = glue_root<Magazyny>::tab();
  return t && Magazyny_tab_get_Id(t, id, VTAB_CMP_EQUAL);
}
bool unit(std::uint32_t id) {
  auto* t = glue_root<Jednostki_metryczne>::tab();
  return t && Jednostki_metryczne_tab_get_Id(t, id, VTAB_CMP_EQUAL);
}
bool vat_rate(std::uint32_t id) {
  auto* t = glue_root<Stawki_VAT>::tab();
  return t && Stawki_VAT_tab_get_Id(t, id, VTAB_CMP_EQUAL);
}
bool goods(std::uint32_t id) {
  auto* t = glue_root<Towary>::tab();
  return t && Towary_tab_get_Id(t, id, VTAB_CMP_EQUAL);
}

}  // namespace

form_rule glue_reference_rule(std::string_view field) {
  if (field == "Id_Magazyny") return form_reference_rule("Magazyny", warehouse);
  if (field == "Id_Jednostki_metryczne") return form_reference_rule("Jednostki_metryczne", unit);
  if (field == "Id_Stawki_VAT") return form_reference_rule("Stawki_VAT", vat_rate);
  if (field == "Id_Towary") return form_reference_rule("Towary", goods);
  return {};
}

}  // namespace kal

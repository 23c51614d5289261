// What the glue reads of a form's values: a text as its file keeps it, and
// the Ids the form screen checks against their tables (every field that
// names a dictionary's entry by its Id, mages/dict_refs.hpp, and goods).
#include <string>
#include <string_view>
#include <type_traits>

#include "db/Firmy.hpp"
#include "db/Towary.hpp"
#include "mages/dict_refs.hpp"
#include "mages/glue_impl.hpp"

std::string var_kept_s(const char* name) { return std::string(vtab_kept_s(var_s(name))); }

bool var_blanks_s(const char* name) {
  const std::string_view typed = var_s(name);
  return !typed.empty() && vtab_kept_s(typed).empty();
}

namespace kal {

namespace {

// Whether a record of table T has the Id.
template <class T>
bool has_record(std::uint32_t id) {
  auto* t = glue_root<T>::tab();
  const T* row = nullptr;
  if (t)
    vtab_meta<T>::for_each_field([&](auto f) {
      if constexpr (decltype(f)::pos == 0) row = decltype(f)::ops::get(t, id, VTAB_CMP_EQUAL);
    });
  return row != nullptr;
}

// The firm a pick of the firm list hands back to the form that opened it
// ("Id_Firmy") names a firm (or none, 0).
[[maybe_unused]] const bool kPickedFirm =
    (form_name_rule("Id_Firmy", form_reference_rule("Firmy", has_record<Firmy>)), true);

}  // namespace

form_rule glue_reference_rule(std::string_view table, std::string_view field) {
  if (field == "Id_Towary") return form_reference_rule("Towary", has_record<Towary>);
  form_rule rule;
  dict_each_ref([&](auto ref) {
    using R = decltype(ref);
    if constexpr (!R::by_text) {
      using U = typename R::table;
      using D = typename R::dict;
      if (rule || table != vtab_meta<U>::name) return;
      vtab_meta<U>::for_each_field([&](auto f) {
        using F = decltype(f);
        if constexpr (std::is_same_v<decltype(F::member), decltype(R::member)>)
          if (F::member == R::member && field == F::name())
            rule = form_reference_rule(vtab_meta<D>::name, has_record<D>);
      });
    }
  });
  return rule;
}

}  // namespace kal

/*
 * Shows and prints a repair's annual-inspection fields through the shared extra-field helpers, all
 * driven by one layout; the layout's limits are checked once, at static initialisation.
 */
#include "mages/equipment/mgs_Naprawy_roczna.hpp"

#include "mages/mgs_ext_fields.hpp"

namespace {
constexpr ext_fields_layout layout{"ext_roczna_", "SerwisNew_Naprawy_roczna_", 100, "Naprawy_roczna_",
                                   "Naprawy_firmy.htm"};
const bool limits_known = mgs_ext_fields_limits(layout);
}  // namespace

int Naprawy_roczna_fields_display() {
  static_cast<void>(limits_known);
  return mgs_ext_fields_display(layout);
}

int Naprawy_roczna_fields_print() { return mgs_ext_fields_print(layout); }

/*
 * Shows the equipment's custom fields through the shared ext-fields code; mgs_ext_fields_limits
 * runs once, at static initialisation, with the same layout.
 */
#include "mages/equipment/mgs_Sprzet_ext.hpp"

#include "mages/mgs_ext_fields.hpp"

namespace {
constexpr ext_fields_layout layout{"ext_", "SerwisNew_Sprzet_ext_", 40, "Sprzet_ext_", "Sprzet_firmy.htm"};
const bool limits_known = mgs_ext_fields_limits(layout);
}  // namespace

int Sprzet_ext_fields_display() {
  static_cast<void>(limits_known);
  return mgs_ext_fields_display(layout);
}

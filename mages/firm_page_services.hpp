// What the firm form takes from the equipment pages.
#pragma once

#include <cstdint>

// Appends the table of the equipment that the firm owns.  0.
int mgs_Serwis_Firma_list(uint32_t firm_id);

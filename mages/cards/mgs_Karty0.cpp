/*
 * Defines the card glue and its key choice: the largest Id_Karty among four referencing tables
 * becomes the floor that dict_next_id must pass.
 */
#include "mages/cards/mgs_Karty0.hpp"

#include <algorithm>

#include "mages/dict_pages_impl.hpp"
#include "mages/glue_impl.hpp"

MGS_GLUE_DEFINE(Karty)

uint32_t Karty_highest_named() {
  return std::max({kal::dict_highest(&Dojazdy::Id_Karty), kal::dict_highest(&Koszty::Id_Karty),
                   kal::dict_highest(&Karty_wykonane_prace::Id_Karty),
                   kal::dict_highest(&Karty_wymienione_czesci::Id_Karty)});
}

// staged is ignored; only the named floor bounds the next Id.
bool glue_desc<Karty>::next_key(Karty_tab* t, std::uint32_t, std::uint32_t* out) {
  return kal::dict_next_id<Karty>(t, out, Karty_highest_named());
}

// Glue of the service cards: the card form's variables ("Karty_numer",
// "KartyEdit.Karty_numer" ...) and the stored cards.  A card shows as its
// number.  A new card's Id passes over every card Id that rows of other
// tables still name, so that a deleted card's trips, costs and lines never
// pass to a new card.
#pragma once

#include <cstdint>

#include "db/Karty.hpp"
#include "mages/glue.hpp"

#define Karty_GLUE(X, T) \
  X(record, T) X(create, T) X(update, T) X(lookup, T, numer) X(ht, T) X(select_options, T) X(select_name, T) X(radio, T)
MGS_GLUE_DECLARE(Karty)

template <>
struct glue_desc<Karty> : glue_desc_base<Karty> {
  static bool label(const Karty& r, std::string& out) {
    out = r.numer.str();
    return true;
  }
  static constexpr glue_select_style select{.order = glue_order::by_id};
  // The card form's one-line texts.
  static constexpr std::size_t text_limit(int pos) {
    using M = vtab_meta<Karty>;
    if (pos == M::f_numer) return 20;
    return pos == M::f_ident || pos == M::f_text1 || pos == M::f_numer_FVAT ? 40 : 0;
  }
  // Above the highest card Id and every card Id named elsewhere; false (said
  // in red) when no Id is left.
  static bool next_key(Karty_tab* t, std::uint32_t staged, std::uint32_t* out);
};

// The highest card Id that rows of other tables name (trips, costs, work
// done, parts exchanged); 0 for none.
uint32_t Karty_highest_named();

/*
 * Defines the payment-form dictionary pages through a dict_desc specialisation and the shared
 * dictionary page macro, and forwards the record form to the dictionary's display. It also chooses
 * a document's default payment form.
 */
#include "mages/firms/mgs_Formy_platnosci.hpp"

#include <cstring>

#include "lib/hashtbl.hpp"
#include "mages/dict_pages_impl.hpp"
#include "mages/firms/mgs_Formy_platnosci0.hpp"

template <>
struct dict_desc<Formy_platnosci> : dict_desc_base<Formy_platnosci> {
  // The list, new and edit pages each show one row, the name, captioned by the setting
  // "Nazwa_text".
  static constexpr int list_page = 66, new_page = 67, edit_page = 68;
  static const char* list_title() { return tr(30); }
  static constexpr const char* list_title_end = " </td>\n";
  static const char* list_head(int) { return tr(29); }
  static const char* form_title() { return tr(29); }
  static constexpr const char* row_end = "</td></tr>\n</td></tr>\n";
  static constexpr dict_row rows[] = {{M::f_nazwa, [] { return ustawienia_get("Nazwa_text"); }}};
};

MGS_DICT_PAGES_DEFINE(Formy_platnosci)

int mgs_Formy_platnosci_display(const char* button, const char* c1, const char* c2, const char* c3, const char* c4,
                                const char* c5, const char* c6, const char* Id, const char* nazwa) {
  // A null Id or name is passed on as "".
  return kal::dict<Formy_platnosci>::display(button, {c1, c2, c3, c4, c5, c6}, {Id ? Id : "", nazwa ? nazwa : ""});
}

uint32_t Formy_platnosci_or_first(uint32_t chosen) {
  // A non-zero chosen value is kept only while its record exists.
  if (chosen != 0 && kal::glue<Formy_platnosci>::find(chosen)) return chosen;
  hashtbl* h = Formy_platnosci_ht();
  if (!h) return 0;
  hashtbl_sort(h);
  // Of equal names the list shows one, of the highest Id.
  uint32_t first = 0;
  // After sorting by name, the run of keys equal to the first key is walked and the highest Id is
  // kept. For example, "A" with Ids 3 and 7 gives 7. An empty table fails the size test before
  // keys[0] is read and gives 0.
  for (uint32_t i = 0; i < h->size && std::strcmp(h->keys[i], h->keys[0]) == 0; ++i)
    if (to_z(h->values[i]) > first) first = to_z(h->values[i]);
  hashtbl_delete(&h);
  return first;
}

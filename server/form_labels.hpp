// The names by which a refusal of a typed value names its field: the label
// the form shows beside the input, in the UI's language (a caption of the
// settings, a numbered UI text or the text the page writes itself, taken
// when the refusal is said), and for a row of a table the column's heading
// with the row's number ("Ilość, wiersz 2").  A field the form does not
// show (a hidden field, a button) is never named: its refusal says "in the
// form" instead, unless the page names the visible field that feeds it.
//
// Each page module declares the labels of the forms it draws, where it
// starts:
//
//   [[maybe_unused]] const bool kFormLabels = kal::form_labels(
//       {kPageNew, kPageEdit}, {{.name = "Firmy_nazwa", .text = 9}, {.name = "Firmy_NIP", .setting = "NIP_text"}});
//
// The refusals themselves are made where the request's values are screened
// (server/form_dates.hpp, server/form_values.hpp).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kal {

struct form_label {
  // A whole variable name, or a table field as the screens take it
  // ("Firmy_nazwa" also names "Wlasciciel.Firmy_nazwa" and "Towary_nazwa"
  // names "InnyKlienta.Towary_nazwa"), without a row's index.
  std::string_view name = {};
  // The caption: a setting's value (ustawienia_get, which gives the key
  // itself when the settings do not hold it, as the pages show it) ...
  const char* setting = nullptr;
  // ... else a numbered UI text (tr) ...
  int text = -1;
  // ... else the text the page writes itself ...
  const char* fixed = nullptr;
  // ... else whatever this gives when the refusal is said ("" for a field
  // the form shows without a label).
  std::function<std::string()> caption = nullptr;
  // Put after the caption: a text the page writes itself (" od", " do"
  // that a template writes after a caption) ...
  const char* after = "";
  // ... and the numbered UI text the page writes before the field, when it
  // is one of a pair that shares the caption (the upper end of a range:
  // "Cena od ... do").  A trailing colon of the caption is left out, a line
  // break of a column heading is a blank.
  int then_text = -1;
  // The page whose form shows the label; 0: every page (a page's own label
  // goes first).
  unsigned long page = 0;
  // In a row variable ("Dojazdy_dojazd_w_km.3", "Towary_transakcje_cena.2s")
  // the index the form shows as row 1.
  int first_row = 0;
};

// Declares labels; true, so that a module can say so where it starts.
bool form_labels(std::initializer_list<form_label> labels);
// The same labels on each of the pages.
bool form_labels(std::initializer_list<unsigned long> pages, std::initializer_list<form_label> labels);

// A page whose variables are named by what it reads at the time (the
// settings page's rows are the descriptions of the settings): the label of
// the variable, "" when the page shows it none.  Asked after the labels
// declared above.
using form_label_finder = std::string (*)(std::string_view name);
bool form_label_finder_of(unsigned long page, form_label_finder find);

// The label of the variable on the page in the program's text (the whole
// name's, else that of the longest table field it ends with, that page's
// own before one of any page), with the row's number for a row variable;
// "" when the page shows the variable under no label.
std::string form_label_of(std::string_view name, unsigned long page);

// A variable of a row: its name without the row's index (".3", ".2s") and
// the index; false for a variable that is no row.
bool form_row_of(std::string_view name, std::string_view* base, long* index);

}  // namespace kal

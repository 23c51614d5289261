// The parts of what every form says it showed (mages/mgs_form_shown.hpp),
// each in a file of its own behind the entry points form_shown_take and
// form_shown_give:
//
//   mgs_form_records.cpp  the records a form or link may name, and their
//                         stamps (which record of an Id it showed)
//   mgs_form_acted.cpp    the forms and links of a session that acted, and
//                         what this request is
//   mgs_form_made.cpp     the records a form's earlier presses made, and
//                         what the last of them sent
//   mgs_form_pages.cpp    the forms and links of a page being made: what
//                         each says it showed (form_shown_give)
//   mgs_form_said.cpp     what a press says of itself, from what the
//                         request wrote
//   mgs_form_shown.cpp    a request taken against what its form showed
//                         (form_shown_take)
//
// Only these files include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/hashtbl.hpp"

namespace kal::form_shown_internal {

// --- records (mgs_form_records.cpp) --------------------------------------------------------

// A table whose records forms name by an unsigned Id.
struct record_kind {
  std::string_view table;
  bool (*exists)(std::uint32_t id);
  std::uint64_t (*departures)(std::uint32_t id);
  bool (*flagged)(std::uint32_t id);  // kept, but marked deleted
  // A record marked deleted is only shown: the forms of the pages that edit
  // it store nothing (a repair is restored on the list of deleted repairs).
  bool deleted_only_shown = false;
};

const std::vector<record_kind>& record_kinds();
const record_kind* kind_of_table(std::string_view table);
// The table whose record a form's field names: "<table>_Id", also after a
// form's prefix ("SerwisNew_Serwis_Id", "Wlasciciel.Firmy_Id"); NULL for any
// other field.
const record_kind* kind_of_field(std::string_view name);
// A row's field that names the row's record: "<table>_Id.<n>" (also after
// a prefix) or "Usun_Id_<table>.<n>" beside a row's delete button; the
// row's suffix (".<n>") in *suffix.  NULL for any other field.
const record_kind* kind_of_row(std::string_view name, std::string* suffix);

// How a parameter reaches the program: a link's, a form's field, a pressed
// button.
enum class carried_as { link, field, button };
// The record a declared parameter names on its way to page (its Id in
// *id); NULL when no declaration says so.  value_utf8: a button's value as
// a page holds it.
const record_kind* kind_of_declared(std::string_view name, std::string_view value, unsigned long page, carried_as as,
                                    std::uint32_t* id, bool value_utf8 = false);

// The Id the digits give; 0 for anything else.
std::uint32_t id_of(std::string_view digits);
// The "n_<page>" of a parameter's name; 0 for another name.
unsigned long page_of_name(std::string_view name);

// After a stamp: the form names the record by a button alone, so that only
// a request that presses it acts on that record.
constexpr char kByButton = '+';

// The stamp of the record as it is now.
std::string stamp_of(const record_kind& k, std::uint32_t id);
// Whether a stamp's value reads as stamp_of writes it (and a form marks
// it: kByButton after it).
bool stamp_reads(std::string_view stamp);
// Whether the record of the stamp is the one the form showed.
bool same_record(const record_kind& k, std::uint32_t id, std::string_view stamp);
// Whether a record of that Id is there, but is another record than the
// stamp's (its Id given to a newer one since; one marked deleted is the
// same record).
bool taken_over(const record_kind& k, std::uint32_t id, std::string_view stamp);

// This run of the program, as a text.
const std::string& run_token();

// The parameters by which the links of the pick list being made name the
// record they choose, with its table (form_pick_names).
std::vector<std::pair<std::string, std::string>>& page_picks();

// --- this request and the forms that acted (mgs_form_acted.cpp) ----------------------------

struct request_act {
  std::string key;     // "" when the request names no rendered page
  std::string notice;  // a repeat: said, not in red
  bool draft_changed = false;
  // Whose earlier requests made the records this one may change
  // (form_made): the draft of a new record the request runs for ("S:d7"),
  // else the rendered page its form or link names ("@:<page>"); "" for
  // neither.
  std::string owner;
  std::string form_page;  // the page the form was on ("fk_pg")
  bool link = false;      // followed by a link, not sent by a form's press
};
request_act& this_request();

// The names a request carries that are the program's own, not the form's.
bool programs_own(std::string_view name);
// Why a parameter (name and value in the program's text) of a request to
// the page target that carries no sealed list is refused to a user the
// screen holds to his forms; nullptr when it is a part of an address,
// which he may type (mgs_form_shown.cpp).
const char* not_address_part(std::string_view name, std::string_view value, unsigned long target);
// The key of what the request sent; "" when it names no rendered page.
std::string act_key(hashtbl* request);
// The page the form or link of the key landed on when it acted; -1 when it
// did not act.  *record: the record that page showed ("<table>_Id=<Id>").
long acted_page(const std::string& key, std::string* record = nullptr);
void remember_acted(const std::string& key, unsigned long page, const std::string& record);

// A session's variable; "" when it holds none.
std::string session_value(const std::string& name);

// --- made records (mgs_form_made.cpp) --------------------------------------------------------

// The records the request inserted noted for its owner, and what a request
// of an owner that made records sent when it stored something.
void note_made(bool stored);
// The page the request rendered, named token ("" for none), showing
// record ("<table>_Id=<Id>", "" for none), takes over what note_made left
// it: the made records its forms go on with, and the values they are
// compared with.
void page_takes_over(const std::string& token, const std::string& record);
// A record an earlier request of this page gave another key is named by
// its new key.
void follow_own_moves(hashtbl* request);
// The request's form compared with what its owner's last acting request
// sent from the same page.
void compare_with_last_sent(hashtbl* request);

// --- what a press says (mgs_form_said.cpp) ---------------------------------------------------

// Forgets what the pages said of the request's press.
void forget_said();
// Puts at out_from of the page what the press says of itself, decided from
// what the request wrote (changed: a table changed); the notice of a form
// sent again as it was (this_request().notice) among it.
void say_what_was_written(std::size_t out_from, bool changed);

// --- the page being made (mgs_form_pages.cpp) ------------------------------------------------

// What a page made says only for itself (its facts, pick links).
void forget_page();
// The name of the newest page rendered so far in this run ("<run>.<n>"):
// every page named before it has a lower number.
std::string newest_page_token();
// The refusal of this request's form, or "".
std::string& refusal();

}  // namespace kal::form_shown_internal

// Every form says what it showed (server/form_shown.hpp).
//
// After a page is made, each of its forms gets the hidden field that holds,
// for every control of the form, the value a browser sends for it when the
// user changes nothing: the text of a field or text area, the chosen option
// of a list (the first one when none is chosen), the value of a ticked box
// or radio button (an unticked one sends nothing; a box shown ticked that a
// form does not send was unticked).  A value a request typed
// and the page shows again as it was typed (a refused save) is marked as
// typed.  The field also holds a stamp of each record the form names by its
// Id field ("Karty_Id", "Towary_Id" ...: a table's name, "_Id"), or by a
// field or button its page declares (form_record_names): which record of
// that Id the form showed.
//
// A request whose form showed a record that no longer exists, whose Id now
// names a newer record (the record was deleted and a new one took its Id, or
// the record was re-keyed), or that was flagged deleted since, acts on
// nothing: the form's values and its button are taken out of the request,
// its page is shown as on a reload, and the page says in red that nothing
// was stored.  So does a form of a page that edits a repair it showed
// marked deleted: such a repair is only shown, until it is restored.
//
// Every action acts once, on the record as its page showed it:
// - Every form and every local link of a page names the rendered page it
//   belongs to.  A request from it that changed the workshop's data (a
//   table, the settings, the users: known where the request commits) or
//   the rows of a draft is remembered as acted, with the page it ended on,
//   for as long as the session lives.  The same form or link sent again
//   with the same values (a reload, a double click, Back) then does nothing
//   a second time: its values and its button are taken out of the request
//   and the page the first one ended on is shown.  The same form sent with
//   values its user changed since is a new intent and acts.
// - Links name the records they name by "<table>_Id" (or as their page
//   declares, or as a pick list says) with their stamps, as forms do; so do
//   the rows of a form, by the field that names a row's
//   record ("Dojazdy_Id.2", "Usun_Id_Serwis_zewnetrzny.3").  A row whose
//   record left acts on nothing (its values out, its delete button naming
//   no record) and the page says so in red.
// - What a page showed of the thing a button acts on travels with the page
//   as a fact (form_fact_put while the page is made): the state of a repair,
//   the last service of a cycle.  The action compares it with what is
//   stored (form_fact) and, when it no longer holds, changes nothing and
//   says in red what changed meanwhile.
// - The records a request inserts are remembered for whoever sent it: the
//   draft of a new record it runs for (a new sale, an acceptance), else the
//   rendered page its form or link names.  The same form sent again with
//   values changed since (a correction after Back) is a new intent: it
//   finds the records its earlier requests made (form_made) and changes
//   them instead of making others, and what it typed is what it changed
//   since the last of them that acted (not since the page was shown), so
//   that a colleague's change in between stays.  A page's own earlier
//   presses are no colleague's change either: the lines a page added itself
//   do not make it out of date, and a record its own earlier press gave
//   another key (a planned repair accepted) is named by its new key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "lib/hashtbl.hpp"

namespace kal {

// A parameter by which the links, forms or buttons of a page name a record
// other than by a field "<table>_Id" (which names one on every page, with
// nothing declared).  The page module that draws them declares it where it
// starts, as it declares its form labels:
//
//   [[maybe_unused]] const bool kRecordNames = kal::form_record_names(
//       {{.table = "Karty", .name = "id", .page = kEdit},
//        {.table = "Cykle", .name = "cykle_id_", .shape = kal::record_name::button_name}});
//
// The stamps of the records so named travel with the link or form as those
// named by "<table>_Id" do, and a request whose link or pressed button
// names a record that left acts on nothing and says so in red.  A record a
// form names only by its buttons counts only when its own button is
// pressed.
struct record_name {
  enum shape_kind {
    field,         // a link's parameter or a form's field whose value is the Id
    link,          // the same, in links only (a form's field of that name is a value of its record)
    button_name,   // a button whose name is `name` followed by the Id ("cykle_id_7")
    button_value,  // a button named `name` whose value is a caption, a blank, the Id ("Przywróć 7")
  };
  std::string_view table = {};  // the record's table
  std::string_view name = {};
  // The page the links and forms go to ("n_<page>" among their parameters
  // or buttons); 0: any page.
  unsigned long page = 0;
  shape_kind shape = field;
  // button_value: the setting whose caption comes before the Id.
  const char* caption = nullptr;
};

// Declares parameters that name records; true, so that a module can say so
// where it starts.
bool form_record_names(std::initializer_list<record_name> names);

// A request stores only what its page offered its user.  Every form and
// local link of a page says what it offers to send (the names a browser
// sends from it, with the values where the page fixed them: a hidden
// field, a list's options, a box, a button, the parameters of its address),
// told by the code that reads the page's forms as it is sent
// (mgs_form_pages.cpp), sealed by the session's secret; a link that offers
// only the parts of an address (below), which a request may carry without
// such a list as well, says nothing of it.  Where the session takes a
// request (form_shown_take), a field its form or link did not offer, or a
// fixed field sent with another value, is refused in red and nothing of
// the request is taken.  A request that carries no such list (a
// typed address, or a list whose seal does not hold) of a logged-in user
// with fewer choices than an administrator may carry only the parts of an
// address: a page with an action its links open it with ("n_<page>",
// form_link_actions), a record it opens ("<table>_Id", a name declared by
// form_record_names) and the names declared here; an administrator's keeps
// every choice.  Declares names that are parts of an address; true, so
// that a module can say so where it starts.
bool form_address_names(std::initializer_list<std::string_view> names);

// The actions with which the program's links open a page ("n_<page>=l"),
// the only ones such a request may carry with "n_<page>": a button's
// caption ("Usuń", "Zatwierdź") typed into an address is refused like a
// field no form offered, and so is the action of a link that acts on
// something (a pick's choice, a planned follow-up), which only that link,
// sealed, sends.  The list's, the record's, the new record's and the
// printable view's ("l", "e", "n", "h") and none ("") hold for every page;
// a module declares the others its links open pages with (the menu's new
// records) where it starts; true, so that it can say so there.
bool form_link_actions(std::initializer_list<std::string_view> actions);

// A pick list being made: its links that choose by the pick's link href
// ("naprawa.htm?n_31=WlascE&Naprawy_Id=1&Id_Firmy=") name a record of the
// table by the Id the link puts after it, so that a choice of a record that
// left meanwhile picks nothing and says so in red.
void form_pick_names(const std::string& href, std::string_view table);

// What the page being made shows of a thing its buttons act on, under a
// name of the page's choosing ("Naprawy.4.stan"): every form of the page
// carries it.
void form_fact_put(const std::string& name, const std::string& value);

// The fact the request's form carries under the name; NULL when it carries
// none (a form of a page that did not say it, a link).
const std::string* form_fact(const std::string& name);

// The rows of a draft changed in this request (a row added or removed):
// the request acted, though no table changed.
void form_draft_changed();

// The forms of the page being made also name the record a pick's link of
// theirs is for, by the link's parameter "<table>_Id" ("p?n_84=e&...&
// Transakcje_Id=5&Transakcje_Id_Firmy="): a form that carries the link acts
// on nothing once that record has left (kal::pick_field says so).
void form_link_names(const std::string& href);

// --- what a press says of itself (mgs_form_said.cpp) -----------------------------------------
//
// What a page says of a press of a form that made a record, sent again (a
// correction after Back, a form sent again as it was), is decided in one
// place where the request ends (form_shown_give), from what the request
// wrote, never by the page:
// - "nothing done a second time" only where no table changed;
// - the page's words of a correction ("poprawiono ...") only where every
//   variable of the record the press typed was stored, and a table changed;
// - anything else in red, naming what was not stored.
// The words go where the page starts (after the menu).

// A press that corrects the record its form made: the record as the user
// knows it ("Srodki_transportu 3", a document's number), the variables of
// the record's fields the form holds (with any other variable the
// correction stores, a repairer's cost), and the words said when what the
// press typed was stored (asked for when the request ends).
struct form_correction {
  std::string record;
  std::vector<std::string> vars;
  std::function<std::string()> stored_words;
  // The words when no table changed, where the page has its own for that
  // ("nothing done a second time" otherwise).
  std::function<std::string()> unchanged_words = nullptr;
};
void form_correcting(form_correction correction);
// The page stopped the press and said in red why: nothing more is said
// of it.
void form_press_refused();
// A press the page takes for the one that made its record, sent again (a
// form that names no rendered page): "nothing done a second time", where
// no table changed.
void form_press_repeated();

// What the check of a press found that stops it, so that its refusal says
// what is so: the record it acts on (or that its form made) has left; the
// line or row it acts on is gone; its page was sent already and what it
// showed of the line is no longer so; a colleague's change is in the way
// (a line added or removed since the page was shown); the user may not
// change the record.
enum class press_stop { record_left, line_gone, page_sent, colleague_changed, no_access };
// The press stops: the page says in red why, in the words chosen here for
// what the check found (what: the record as named, linked to its page; the
// line's number on the page; for page_sent the number and the record), and
// nothing more is said of it (form_press_refused).  no_access with a
// record named is the repair an acceptance made, which the user may not
// change.
void form_press_stopped(press_stop why, const std::vector<std::string>& what = {});

// The forms and local links of the page output from out_from on say what
// they showed; a request that acted is remembered as such.
void form_shown_give(std::size_t out_from);

// Before the request's values join the session's: a form of a record that
// left since, or whose stamps do not read or miss its record's, stores nothing.
void form_shown_take(hashtbl* request);

// The refusal of this request's form, or "" (said by the page road).
const char* form_shown_refusal();

// After the session took the request's draft (mages/mgs_form_keys.cpp): the
// draft of a new record the request runs for ("<family letter>:<key>"), or
// "" when it runs for a stored record (its records are then those of the
// rendered page it came from).  The request's form is compared with what
// that owner's last acting request sent from the same page, when one made
// a record.
void form_shown_draft(hashtbl* request, const std::string& draft);

// The records of the table that earlier requests of this request's draft
// (or rendered page) made, oldest first; left: the record has left its
// table since (removed, flagged deleted, its Id given to another).
struct form_made_record {
  std::uint32_t id = 0;
  bool left = false;
};
std::vector<form_made_record> form_made(std::string_view table);

// Whether a request of this session made the record of the table with that
// Id (and it is still that record), whichever draft or page it ran for: a
// form whose variables name a record its session made (a form that says
// nothing of what it showed, carried on under a new draft) made it.
bool form_made_in_session(std::string_view table, std::uint32_t id);

// Whether the request's form or link named the rendered page it belongs to
// (and acts: no repeat, no record that left), so that what it changed since
// can be told.  A request of a draft that made a record whose form names no
// page (a page that did not say what it showed) is taken for a repeat.
bool form_page_named();

}  // namespace kal

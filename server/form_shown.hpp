// The values a form showed, carried by the form itself.
//
// A save of a stored record writes only the fields its user changed
// (kal::var_typed, server/sess.hpp).  What the form showed cannot be taken
// from the session: the user may have opened any number of records since,
// in this tab or another, and the session keeps only so many.  So every
// form of a page carries it: after the page is made, a hidden field named
// form_shown_name is added to each form (mages/mgs_form_shown.cpp), holding
// for each of the form's controls the value a browser sends for it when the
// user changes nothing, together with the stamps of the records the form
// names (their table and Id, and which record of that Id it was), the
// rendered page the form belongs to and what the page showed of the things
// its buttons act on (mages/mgs_form_shown.hpp).
//
// The field's text is plain ASCII, so that the page's encoding and the
// browser leave it as it is: entries separated by ",", each a name and a
// value, each written as its UTF-8 bytes with every byte other than a
// letter, a digit, "_" and "." as "%" and two hexadecimal digits.  The entry
// "name:value" says the control showed that value; "name!" that it showed
// what a request had typed (a refused save shown again), so that the value
// it carries counts as typed; "name~" that it sends nothing unless the user
// acts (an unticked box); "name^value" that it is a box shown ticked, which
// sends its value only while it stays ticked; "name*" that it is a password
// field, shown empty, whose value is never kept beyond its request.  Read back, names and values go through the same
// decoding as a request's own values (utf82win), so that they compare
// with them byte for byte.
//
// The field also says what the form offered its user to send (its offers):
// the entry "=name:v1|v2" that the form sends the name with one of those
// values only (a hidden field, a list's options, a box, a button, a
// parameter of the form's address), "=name~" that it sends the name with
// whatever the user types; the "=" escaped as the names are ("%3Dname").  A
// request stores only what its form or link offered (mages/mgs_form_shown.cpp).
// The whole text ends with a seal, ",$" and 32 hexadecimal digits of a MAC
// over the text (BLAKE2b) keyed by a secret of the session, so that nobody
// adds an offer to what the page wrote.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kal {

// The hidden field of every form; a request parameter only, never kept in
// a session.
inline constexpr const char* form_shown_name = "form_shown";

// The longest text the field may carry, in characters: the whole request
// bounds it anyway.
inline constexpr std::size_t form_shown_max = 1u << 24;

struct shown_entry {
  // secret: a password field, shown empty; what it sends is typed when it
  // is not empty, and never kept beyond its request (nor in what a form's
  // earlier press sent, nor in the key of a press that acted).
  enum class kind { value, typed, absent, secret };
  kind how = kind::value;
  std::string value;
  // A box shown ticked (how is value): a form sent without it was sent
  // with the box unticked.
  bool box = false;
};

// The field's text of the entries, in that order (names and values as the
// page holds them: UTF-8).
std::string form_shown_text(const std::vector<std::pair<std::string, shown_entry>>& entries);

// The entries of a field's text as a request holds it, names and values in
// the program's text (a later entry of a name wins); a malformed entry is
// left out.
std::map<std::string, shown_entry> form_shown_read(std::string_view text);

// Whether the text holds an entry that names a record's stamp (its name
// starts with "#") but does not read as an entry at all (a name or a value
// not escaped as the program writes them, a mark missing): form_shown_read
// leaves such an entry out, and a form must not pass for one that names no
// record by it.
bool form_shown_unread_stamp(std::string_view text);

// What a form or link offered to send under a name: any value, or one of
// the values listed.
struct shown_offer {
  bool any = false;
  std::vector<std::string> values;
};
using shown_offers = std::map<std::string, shown_offer>;

// Whether the name is offered with whatever value.
bool form_offer_any(const shown_offers& offers, std::string_view name);
// Whether the name is offered with that value (any value, or one equal to
// it as form_shown_same compares).
bool form_offer_value(const shown_offers& offers, std::string_view name, std::string_view value);
// The offers' entries for the field's text, separated by "," (names and
// values as the page holds them: UTF-8); "" for none.
std::string form_shown_offer_text(const shown_offers& offers);
// Appends to a field's text (after a ",", unless it is empty) the offer of
// the name with that one value, as form_shown_offer_text writes it (name
// and value as the page holds them: UTF-8); a later offer of the same name
// adds its value to the name's.
void form_shown_append_offer(std::string& text, std::string_view name, std::string_view value);
// The offers a field's text holds, names and values in the program's text;
// a malformed entry is left out.
shown_offers form_shown_offers(std::string_view text);

// The text with its seal, keyed by key (the session's secret as
// hexadecimal digits, sess_vars.cpp); the text unsealed when the key is
// empty.
std::string form_shown_sealed(std::string_view text, std::string_view key);
// Whether the text ends with the seal the key gives it.
bool form_shown_seal_holds(std::string_view text, std::string_view key);

// The stamp entry of a record, by table and Id ("#Karty.4"): its value says
// which record of that Id the form showed.
std::string form_shown_stamp_name(std::string_view table, unsigned long id);
// The table and Id of a stamp entry's name; false for any other name.
bool form_shown_stamp_of(std::string_view name, std::string* table, unsigned long* id);

// The entry that names the rendered page a form belongs to ("@form"): the
// same page posted again (a reload, a double click, Back) carries the same
// name and value.
inline constexpr const char* form_shown_page_entry = "@form";
// The entry of what a page showed of a thing a button acts on (a repair's
// state, a cycle's last service), by the name the page gave it:
// "@" + name.
std::string form_shown_fact_name(std::string_view name);

// Whether a value the request carries is the one the form showed: equal
// once carriage returns are left out (a browser sends a text's line ends as
// CR LF, the request keeps LF).
bool form_shown_same(std::string_view shown, std::string_view carried);

}  // namespace kal

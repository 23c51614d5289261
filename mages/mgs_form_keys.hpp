// Every form acts on its own record, whatever other tabs and other users do.
//
// The pages keep what a form holds between requests in session variables
// (the staged record, a new document's lines, complaint rows, ticked
// services).  A session has one set of those variables, but a browser has
// many tabs.  This module keeps them per record:
//
// - A family is the set of pages that edit one kind of record (the repair
//   pages, the equipment pages, the sale pages ...).  Its record is named by
//   a key: "r" + the record's Id, or "d" + a number for a new record's draft.
// - A group is a set of session variables held together (the repair form,
//   the equipment form, the document form ...).  Each group belongs to one
//   family's key at a time; when a request needs the group for another key,
//   the variables are put away under their owner (kept in the session) and
//   the variables of the requested key are taken out (or left empty for a
//   record opened afresh).
// - Every form and every local link of a page carries the key of the record
//   it shows, as the request parameter "fk_" + family.  A request is run for
//   the record it names: the link that opens a record (its Id parameter), the
//   key its form carries, or a new draft for the page that starts one.
// - A form whose draft is no longer held (the session was purged, the draft
//   was put away too long ago) acts on nothing: the request is refused in red
//   and its page only shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/hashtbl.hpp"

namespace kal {

// A text kept in the session's own variables (name=value pairs joined by
// '&' and ';'): the bytes that would end or split it written as "%XX", and
// back.
void form_text_escape(std::string& out, std::string_view text);
std::string form_text_unescape(std::string_view text);

// Before the request's values join the session's (sess_start): the families
// the request names get their records' variables.
void form_keys_take(hashtbl* vars, hashtbl* request);

// After the pages ran: the family of the last page run keeps the variables
// for the record it shows, and the page output from out_from on carries the
// keys in every form and local link.
void form_keys_give(std::size_t out_from);

// Notes that a page of this id runs in this request (the page loop).
void form_keys_page_ran(int page);

// The refusal of this request's form, or "" (said by the page road).
const char* form_keys_refusal();

// A number the session never gave before (the lines of a draft take their
// own Ids from it).
unsigned long form_keys_number();

// Puts a value into the variables of the record of family letter and key
// ("d7", "r12").  A draft's: wherever the session holds them, live when the
// draft holds its groups, else among those put away for it.  A stored
// record's, whose save stores what its form typed: as the request's own
// value, typed (sess_put_chosen), while the request holds that record's
// groups.  False when the value went nowhere.  (A firm made from a
// document's pick is handed to that document so.)
bool form_keys_put(char letter, const std::string& key, const char* name, const char* value);

// The variable that holds the Id of the record of family letter
// ("Transakcje_Id"); "" for no family.
const char* form_keys_id_var(char letter);

// The key of the record of family letter that the request carries; "" for
// none.
std::string form_keys_carried(char letter);

// The key of the record of family letter whose variables the session
// holds for this request (once the request's keys were taken: the record or
// draft it runs on); "" for none.
std::string form_keys_held(char letter);

// The letter of the family of a page; 0 for a page of none.
char form_keys_family(int page);
// Whether the page is one of a new record's draft (its family's new pages),
// whose form names by the family's Id variable the record its draft makes.
bool form_keys_draft_page(int page);

}  // namespace kal

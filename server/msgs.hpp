// The program's own messages in the eight UI languages.
//
// The numbered texts of server/texts (tr, ids 0 to 365) are the system's;
// what this program says beyond them (refusals of impossible dates and
// amounts, of pages above a role, of a form that holds another record, files
// that could not be written ...) lives here, keyed by a symbolic id:
//
//   errorDisplay(kal::msg(kal::m::document_foreign_form));
//   errorDisplay(kal::msg(kal::m::file_not_saved, {kal::html_text(path)}).c_str());
//
// A message is said in the current UI language (server/oo_texts), as the
// program's text: Windows-1250, the Russian letters as UTF-8 (the Spanish
// texts' ñ too), like tr().  "%1" ... "%9" in a text stand for the arguments
// in that order; a translation may put them in another order.  Data a page
// puts into a message is escaped by the page (kal::html_text).
//
// A new message: an id below (with what its arguments are), its Polish and
// English texts in server/msgs.cpp and its translation in each of
// server/msgs_de.cpp, _cs, _fr, _it, _es and _ru.cpp.  A language that misses
// an id, or lists one twice, stops the build.  Translations keep the byte
// rules of their language (server/texts_table.hpp; tests/test_msgs.cpp checks
// them): German and French only letters that read the same in Windows-1250
// and ISO-8859-1 (French therefore without à è ê ù û ï œ), Italian plain
// ASCII (an accent as an apostrophe: "e'"), Spanish ISO-8859-1 without ¡ and
// ¿, Russian Cyrillic and ASCII.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kal {

namespace m {
enum id : int {
  // --- forms and pages in general
  date_impossible,  // a date typed into a form that is no date: %1 the text, %2 the field's label
  time_impossible,  // a clock time typed into a form that is no time: %1 the text, %2 the field's label
  page_not_for_role,  // a page above the user's role
  not_a_number,  // %1 the field
  changes_not_saved,  // a request whose changes did not reach the disk: %1 why
  changes_saved_in_part,  // a request's commit made, a file of it not replaced until the next start: %1 why (names the file)
  form_record_gone,  // a form whose record or draft the session no longer holds
  // a form of a draft that the request which opened it made, none of whose files were stored: %1 why (the files,
  // the system's errors)
  form_draft_not_stored,
  form_stamp_unread,  // a form whose stamps do not read, or that leaves out its record's stamp
  form_record_replaced,  // a form of a record deleted since, or whose Id now names a newer record
  form_repeated,  // a rendered form posted again after it acted: nothing done a second time
  record_corrected,  // a form that added a record sent again with values changed, the record corrected: %1 its table, %2 its Id
  // a correction of a record its form added that did not store what it typed: %1 the record, %2 the fields' labels
  correction_not_stored,
  value_refused,  // a value of a form refused: %1 the field's label, %2 why (one of the below)
  value_not_number,  // %1 the text
  value_out_of_range,  // %1 the text, %2 the range
  value_too_many_decimals,  // %1 the text, %2 the most decimals its field keeps
  value_not_integer,  // %1 .. %2 the range, %3 the text
  value_not_id,  // %1 the text
  value_no_record,  // %1 the Id, %2 the table
  text_too_long,  // %1 the characters, %2 the most allowed
  value_holds_nul,  // a value that holds a NUL byte (sent as %00)
  field_not_offered,  // a field the request's form or link did not offer its user
  value_not_offered,  // a value of a field its form offered with other values only
  value_refused_unnamed,  // a value of a field the form shows no label for (a hidden one) refused: %1 why
  date_impossible_unnamed,  // as date_impossible, of a field without a label: %1 the text
  time_impossible_unnamed,  // as time_impossible, of a field without a label: %1 the text
  field_in_row,  // the label of a field in a row of a table: %1 the column's heading, %2 the row's number
  line_new,  // the line a document form adds, named in a refusal
  line_numbered,  // a document's line named in a refusal: %1 its number
  session_full,  // a request the session cannot hold: %1 the kilobytes it would hold, %2 the most
  session_too_many,  // as session_full, by the number of its variables: %1 those it would hold, %2 the most

  // --- files
  file_not_saved,  // %1 the file
  file_write_error,  // a file a request could not write, with nothing of the request stored: %1 the file, %2 the system's error
  files_not_saved,  // %1 the files
  file_not_written,  // %1 the file
  file_not_read,  // %1 the file
  printout_not_made,
  printout_too_big,  // %1 the printout's bytes, %2 the reply's megabytes
  output_not_written,  // a printout or export file the reply needs that could not be written: %1 the file, %2 the system's error
  page_too_long,  // a page that would pass the longest reply: %1 its megabytes
  export_missing,  // %1 the file
  export_not_sent,  // %1 the file

  // --- tables and value lists
  no_free_id_in_table,  // %1 the table
  record_not_added,  // %1 the table
  name_no_free_id,
  name_no_memory,
  name_no_goods_table,
  entry_in_use,  // a dictionary entry that records name, not deleted: %1 the entry, %2 what names it (the used_by_ texts, by commas)
  used_by_documents,  // %1 how many
  used_by_document_lines,  // %1 how many
  used_by_goods,  // %1 how many
  used_by_stock,  // %1 how many
  used_by_firms,  // %1 how many
  used_by_countries,  // %1 how many
  used_by_repairs,  // %1 how many
  used_by_plans,  // %1 how many
  used_by_cards,  // %1 how many
  used_by_trips,  // %1 how many
  used_by_equipment,  // %1 how many

  // --- users and log-in
  user_role_missing,
  user_firm_taken,  // %1 the firm
  user_login_taken,  // %1 the login
  password_not_saved,
  user_not_added,
  user_password_missing,  // a new user's form with no password typed
  user_password_kept,  // beside the new user's empty password field: one typed before is kept for the form
  login_suspended,  // the users file did not load whole
  login_wait,  // %1 the user, %2 the seconds to wait
  login_busy,  // log-ins of every user together: %1 the seconds to wait
  login_name_busy,  // log-ins of one user from many places: %1 the user, %2 the seconds to wait
  password_busy,  // a password set on the users page beyond the hashing budget: %1 the seconds to wait
  host_refused,  // a request under another site's name: %1 the name, %2 the setting that lists the server's names

  // --- settings and backups
  setting_refused,  // %1 the setting's label, %2 the value
  setting_out_of_range,  // %1 the setting's label, %2 the value, %3 .. %4 its range
  setting_out_of_range_or_off,  // as setting_out_of_range, where 0 also means never
  settings_not_saved,
  settings_rest_saved,
  backup_time_refused,  // %1 the text
  backup_path_refused,  // %1 why
  backup_path_none,  // why a backup directory may not be used
  backup_path_unknown,  // %1 the directory
  backup_path_inside,  // %1 the directory
  backup_not_made,
  backup_failed,  // %1 why
  backup_dir_not_made,  // %1 the directory
  backup_files_failed_one,  // %1 the directory, %2 the count (1), %3 the files
  backup_files_failed_many,  // %1 the directory, %2 the count, %3 the files

  // --- goods, stock and documents
  labels_template_unreadable,  // %1 the template
  labels_template_full,  // %1 the template, %2 how many goods were left out
  page_outdated_line,
  line_gone,  // a line a form showed was removed meanwhile: %1 its number on the page
  // a line of a draft's page that a press of the draft stored already, which is no longer as the page showed
  // it: %1 its number on the page, %2 the record it is stored in, named as the user knows it and linked to its page
  page_already_sent,
  row_gone,  // a row of a form whose record left meanwhile: %1 the row's number
  goods_missing,  // %1 the goods' Id
  goods_not_number,
  goods_no_free_id,
  goods_no_vat,
  goods_type_in_use,  // %1 the type, %2 how many goods have it
  vat_rate_in_use,  // %1 the rate, %2 how many goods have it
  line_count_range,  // why a line is refused: %1 the largest count
  line_price_range,  // why a line is refused: %1 the largest amount
  line_value_range,  // why a line is refused: %1 the largest amount
  line_refused,  // %1 where, %2 why (one of the three above)
  total_refused,  // %1 the largest amount
  amount_minus,  // the word before a negative amount in words ("minus")
  document_foreign_form,
  document_other_list,
  document_number_taken,  // %1 the number
  document_number_moved,  // a new document stored under the next free number: %1 the number taken, %2 the number given
  document_corrected,  // a new document's form sent again with values changed, its document corrected: %1 its number
  document_files_not_saved,
  document_not_saved,
  document_not_started,  // a new document's form that was never started: %1 the menu's caption that starts one
  paid_not_number,
  attachment_name_refused,  // %1 the name, %2 the directory
  attachment_too_big,  // %1 the file, %2 the largest size

  // --- repairs
  repair_code_not_found,
  repair_not_planned,
  repair_no_free_number,
  repair_no_such_id,  // %1 the Id
  repair_missing,  // %1 the Id
  repair_missing_by_key,  // %1 the Id
  firm_missing,  // %1 the firm's Id
  repair_foreign_form,  // %1 the repair saved, %2 the repair the form holds
  repair_state_changed,  // a state button of a page that showed another state: %1 the state shown, %2 the state now
  repair_urgency_changed,  // "Pilne"/"Nie pilne" of a page that showed the repair marked otherwise
  repair_shown_deleted,  // the page of a repair marked deleted: %1 the repair's number
  repair_restored_meanwhile,  // "Przywróć" of a repair restored since: %1 the repair's number
  repair_changed_typed_saved,  // a state button of a page that showed the repair otherwise, what was typed saved
  repair_kind_fixed_delete,  // %1 the kind
  repair_kind_fixed_rename,  // %1 the kind
  acceptance_no_equipment,
  acceptance_not_stored,
  acceptance_no_ids,
  acceptance_not_open,  // %1 the menu's caption that opens a new repair
  acceptance_done,  // %1 the repair's number, %2 the menu's caption that opens a new repair
  acceptance_corrected,  // an acceptance sent again with values changed, its repair corrected: %1 its number
  acceptance_not_allowed,  // a correction of an acceptance whose repair the user may not change: %1 the repair linked
  // a correction of an acceptance that typed an owner other than the existing customer the repair has: %1 the
  // repair linked
  acceptance_owner_not_corrected,
  // a correction of a record its form added, which left meanwhile: %1 the record as named (linked to its page
  // where that shows it)
  made_record_left,
  // a correction of a value list's name to a name another entry has: %1 the name
  name_taken,
  acceptance_pick_goods,  // %1 what is accepted, %2 the button that adds a name
  annual_not_saved,
  owner_not_saved,
  equipment_not_written,
  equipment_fields_not_saved,

  // --- equipment, protocols, cycles
  equipment_not_saved,
  equipment_foreign_form,
  protocol_no_row_id,
  protocol_bad_count,
  protocol_not_saved,
  cycle_period_refused,
  cycle_date_unreadable,  // %1 the text
  cycle_confirmed_meanwhile,  // an inspection confirmed since the page showed it: %1 the last one now
  cycle_changed_meanwhile,  // a cycle's start or period changed since the page showed it: %1 the next inspection now

  // --- service cards, plans, trips
  card_missing,  // %1 the Id
  card_foreign_form,
  card_cost_not_number,
  card_repair_missing,  // %1 the repair's Id
  card_repair_not_allowed,  // a card's form that moves it onto a repair its user may not open: %1 the repair's number
  card_not_added,
  plan_cost_not_number,
  plan_not_added,
  trip_not_added,
  trip_rate_refused,  // %1 the row
  trip_km_not_number,  // %1 the row
  cost_row_not_added,

  // --- tooltips of the program's own pages
  sort_ascending,  // a list's sort button, smallest first
  sort_descending,  // a list's sort button, largest first
  calendar_pick,  // the calendar icon beside a date field
  inspection_date_empty,  // the equipment list's inspection date field

  count_
};
}  // namespace m

// The message in the current UI language.  Never NULL; the text belongs to
// the module.
const char* msg(m::id id);
// The message with "%1" ... "%9" replaced by the arguments, as given.
std::string msg(m::id id, std::initializer_list<std::string_view> args);

// The stored text of a message in a language (0 Polish ... 7 Russian), in its
// table's code page; nullptr for a language or id out of range.
const char* msg_of(int language, m::id id);

}  // namespace kal

// Shared by the session modules (server/sess*.cpp) only, and the pages' take
// hook (mages/mgs_form_shown.cpp), which may take a request's form_shown again.
#pragma once

#include <string>
#include <string_view>

#include "lib/hashtbl.hpp"

namespace kal {

// actual_sess, created on first use (NULL when memory runs out).
hashtbl* sess_vars();
// A copy of text that stays valid until the next sess_start; equal texts
// share one copy.
const char* sess_keep_text(std::string_view text);
// Drops the copies of the previous request (sess_start), and what it noted
// of its variables.
void sess_forget_texts();
// What the session knows of its variables' values: those a request typed
// (merged from a request and not put by a page since), kept in the session
// variable "sess|typed" between requests.
void sess_load_typed(hashtbl* vars);
void sess_store_typed(hashtbl* vars);
// Takes the values the request's form showed (server/form_shown.hpp) out of
// the request's parameters, before its values join the session's.
void sess_take_shown(hashtbl* request);
// Takes what the request's form or link offered, and whether its seal holds
// with the session's secret (the session's variables loaded), before the
// request's values join the session's.
void sess_take_offers(hashtbl* request);
// Whether a page read or put the variable (the readers and writers of
// server/sess.hpp), in this request or in an earlier one.
bool sess_name_used(std::string_view name);
// The variable is no longer one a request typed.
void typed_forget(const std::string& name);
// Notes a variable of the request merged into the session: the value the
// request carries, and the one the session held before (NULL: none).
void sess_note_merged(std::string_view name, std::string_view value, const char* held);

}  // namespace kal

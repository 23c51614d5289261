// Every form says what it showed (server/form_shown.hpp).
//
// After a page is made, each of its forms gets the hidden field that holds,
// for every control of the form, the value a browser sends for it when the
// user changes nothing: the text of a field or text area, the chosen option
// of a list (the first one when none is chosen), the value of a ticked box
// or radio button (an unticked one sends nothing).  A value a request typed
// and the page shows again as it was typed (a refused save) is marked as
// typed.  The field also holds a stamp of each record the form names by its
// Id field ("Karty_Id", "Towary_Id" ...: a table's name, "_Id"): which
// record of that Id the form showed.
//
// A request whose form showed a record that no longer exists, or whose Id
// now names a newer record (the record was deleted and a new one took its
// Id), acts on nothing: the form's values and its button are taken out of
// the request, its page is shown as on a reload, and the page says in red
// that nothing was stored.
#pragma once

#include <cstddef>

#include "lib/hashtbl.hpp"

namespace kal {

// The forms of the page output from out_from on say what they showed.
void form_shown_give(std::size_t out_from);

// Before the request's values join the session's (the session's take): a
// form of a record deleted or replaced since it was shown stores nothing.
void form_shown_take(hashtbl* request);

// The refusal of this request's form, or "" (said by the page road).
const char* form_shown_refusal();

}  // namespace kal

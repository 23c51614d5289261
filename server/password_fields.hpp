// The form fields that carry a password as its user typed it.
//
// Their values stay in the request that carries them, whatever page it is
// sent to: never in a session or its file (kal::sess_request_only_name),
// never in what the program keeps of a form that was sent (the copy of a
// press, the key of a press that acted: mages/mgs_form_made.cpp,
// mages/mgs_form_acted.cpp), never on the console (kal::password_masked).
// A control of type password that a page shows counts as one too, by its
// type, whatever its name (server/form_shown.hpp, shown_entry::kind::secret).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kal {

// Every name of such a field: the log-in form's password and the users
// form's.
inline constexpr std::array<std::string_view, 2> password_fields{"user_pass", "Users_user_passwd"};

// Whether a request variable of that name is a password field.  The pages
// that read one check at compile time that its name is listed.
constexpr bool password_field(std::string_view name) {
  for (const std::string_view f : password_fields)
    if (f == name) return true;
  return false;
}

// The text with the value of every password field it carries as a query
// ("name=value" pairs after a "?", separated by "&", up to a blank) written
// as "***": a request line ("GET /p.htm?user_pass=... HTTP/1.1"), a link.
// A name counts as it reads once its percent escapes are decoded.  Anything
// else is left as it is.
std::string password_masked(std::string_view text);

}  // namespace kal

// The users administration: the user list (page 233), the edit page (234)
// and the new-user page (235), for administrators.  A user is a firm: the
// user's Id is the Id of a firm picked through the firm list, and every save
// makes that firm a repairer and a receiving employee.  The roles are 1
// administrator, 2 worker, 3 other.
//
// Rules: the first user is an administrator; the only administrator is not
// deleted and keeps the role while other users exist; a firm and a login
// have one user each; deleting or re-keying one's own user logs the session
// out (the log-in page follows).  Passwords are stored as salted hashes
// (pagemgr/users_auth.hpp) and are never written into a page or a session:
// the password field of a form starts empty, and an edit whose password field
// is left empty keeps the stored password.  A password is hashed only by the
// save that stores it, within the hashing budget of log-ins
// (users_passwd_set_hash).  An edit keeps the creation time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "pagemgr/Users.hpp"

// The pages.  0, or -1 for a bad Id parameter or a user that is not there.
int mgs_Users_list();
int mgs_Users_edit(const char* action);
int mgs_Users_new(const char* action);
// The user form: its buttons named button with the non-empty captions, the
// Id, the login and the role; the password field is always empty (no
// password is ever written), and a non-empty password_set makes the form say
// that a password typed before is kept for it; the creation time is not
// shown.  0.
int mgs_Users_display(const char* button, const char* c1, const char* c2, const char* c3, const char* c4,
                      const char* c5, const char* c6, const char* Id, const char* user_name, const char* password_set,
                      const char* created_time, const char* Id_User_types);
// The form of a stored user, with the cancel, confirm and delete buttons.  0.
int mgs_Users_edit_display(const Users* user);
// Empties the form variables ("%sUsers_Id%s" and kin).  0.
int mgs_Users_del_ht(const char* prefix, const char* suffix);

// The check of a user about to be stored: 0; -1 no user; -3 no firm chosen
// (Id 0); -5 an empty login (blanks count as empty); -4 no administrator yet
// and this user is not one; -6 another user has the firm; -7 another user
// has the login; -8 a role other than 1 to 3.  msg receives the message of
// -1 and -3 (the pages show it in red too); the others write theirs in red
// themselves.
int Users_validate(std::string& msg, const Users* user);
// The same when the user being changed is the one with stored_Id (0: a new
// user): its own firm and login are not another user's.
int Users_validate(std::string& msg, const Users* user, uint32_t stored_Id);
// -5 for an empty login, -1 for no user, else 0.
int checkIfUserNameIsEmpty(const Users* user);
// -4 when no administrator exists and the user is not one, -1 for no user,
// else 0.
int checkIfAdminExists(const Users* user);
// 1 when the user may be deleted, 0 when not (the reason in red).
int isAllowToRemoveUser(const Users* user);

// A select of the three roles, named name, in the order of their names; bit
// 0 of flags adds a first row "0" for no choice, and so does
// glue_select_none_unless_listed (chosen) for a role none of the three.  0.
int Users_types_select_name(uint32_t current, const char* name, int flags);
// The name of a role ("" for a number that is none).
const char* User_types_nazwa(uint32_t type);
// How many users have the role; the three roles; all users.
long Users_type_count(uint32_t type);
long Users_admin_count();
long Users_worker_count();
long Users_other_count();
long Users_all_count();
// The firm of a user: the user's Id itself.
uint32_t Users_Id_Firmy(uint32_t Id);

namespace kal {

// The passwords typed into new users' forms and not stored yet (a pick of
// the firm in between, a "Zatwierdź" refused for another field), kept in the
// program's memory only, never in a page or a session's file: each for the
// session's code and the draft of the form it was typed into, until that
// form's "Zatwierdź" hashes and stores it or its "Anuluj".  A session keeps
// at most kPerSession (its own oldest go), so that nobody pushes out
// another's; beyond kPerSession for each of most_sessions sessions, those of
// sessions that no longer live go (the oldest of all only when every one
// still lives).  What goes is wiped.
class UserFormPasswords {
 public:
  static constexpr std::size_t kPerSession = 8;
  using Live = std::function<bool(const std::string& session)>;

  explicit UserFormPasswords(std::size_t most_sessions) : most_(most_sessions * kPerSession) {}
  UserFormPasswords(const UserFormPasswords&) = delete;
  UserFormPasswords& operator=(const UserFormPasswords&) = delete;
  ~UserFormPasswords();

  void keep(const std::string& session, const std::string& draft, std::string_view password, const Live& live);
  // The password kept for the draft; nullptr for none (valid until the next
  // keep or forget).
  const std::string* find(const std::string& session, const std::string& draft) const;
  void forget(const std::string& session, const std::string& draft);
  std::size_t size() const { return size_; }

 private:
  struct Kept {
    std::string password;
    unsigned long age = 0;
  };
  using Drafts = std::map<std::string, Kept>;
  void drop(std::map<std::string, Drafts>::iterator session, Drafts::iterator draft);
  std::map<std::string, Drafts> kept_;  // session -> draft -> password
  std::size_t most_, size_ = 0;
  unsigned long made_ = 0;
};

}  // namespace kal

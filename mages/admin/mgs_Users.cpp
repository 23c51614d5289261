#include "mages/admin/mgs_Users.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "mages/dict_pages_impl.hpp"
#include "mages/mages.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/firms/mgs_Naprawy_przyjmujacy.hpp"
#include "mages/firms/mgs_Naprawy_wykonawcy.hpp"
#include "mages/mgs_form_keys.hpp"
#include "mages/mgs_form_shown.hpp"
#include "mages/mgs_picks.hpp"
#include "pagemgr/pagemgr.hpp"
#include "pagemgr/users_auth.hpp"
#include "platform/commit.hpp"
#include "server/form_labels.hpp"
#include "server/msgs.hpp"
#include "server/password_fields.hpp"
#include "server/sess.hpp"

// The users table belongs to the page manager, not to the database root.
template <>
struct glue_root<Users> {
  static Users_tab* tab() { return _pagemgr ? _pagemgr->_Users_tab : nullptr; }
  static int save() {
    kal::commit_note_data();
    return _pagemgr ? pagemgr_save_Users(_pagemgr) : 1;
  }
};

namespace {

constexpr int kList = 233, kEdit = 234, kNew = 235;
constexpr const char* kPasswd = "Users_user_passwd";
static_assert(kal::password_field(kPasswd), "the users form's password is one of the password fields");
// The length of the log-in name's input, the limit of the name.
constexpr int kNameMax = 38;
const bool limits_known = (kal::form_text_names({{"Users_user_name", kNameMax}}), true);
// A refused value of the user's form is named by the label beside it.
[[maybe_unused]] const bool kFormLabels = kal::form_labels({kEdit, kNew}, {{.name = "Users_user_name", .text = 296},
                                                                          {.name = "Users_user_passwd", .text = 297},
                                                                          {.name = "Users_Id_User_types", .text = 298}});

Users_tab* users() { return glue_root<Users>::tab(); }

bool is(std::string_view action, const char* caption_key) { return action == ustawienia_get(caption_key); }

// The password the form posted: it stays in its request (never in the
// session), so only the request has it.
std::string posted_password() {
  const char* p = get_post_or_get_s(kPasswd);
  return p ? p : "";
}

// --- a password typed before a pick -------------------------------------------------------
//
// A password typed into the new user's form is never written back into the
// page and never reaches the session.  So that a pick of the firm in
// between, or a "Zatwierdź" refused for another field, does not drop it, it
// is kept in the program's memory for that form: the session's code and the
// draft the form carries and the request runs on (mages/mgs_form_keys.hpp).
// It is hashed only where it is stored, by the form's "Zatwierdź".  The form
// says that a password is set.  A restart forgets them, and the form then
// says no more that a password is set.

kal::UserFormPasswords& kept_passwords() {
  static kal::UserFormPasswords kept(kal::sess_max_live);
  return kept;
}

// The draft of a new user the request names and runs on; "" when it names
// none, or one this session does not hold.
std::string form_draft() {
  const char family = kal::form_keys_family(kNew);
  const std::string draft = kal::form_keys_carried(family);
  if (draft.empty() || draft[0] != 'd' || draft != kal::form_keys_held(family)) return "";
  return draft;
}

std::string session_code() {
  const char* code = get_sess_code();
  return code ? code : "";
}

// The password kept for the form; nullptr for none.
const std::string* kept_password() {
  const std::string draft = form_draft();
  return draft.empty() ? nullptr : kept_passwords().find(session_code(), draft);
}

void forget_kept() {
  const std::string draft = form_draft();
  if (!draft.empty()) kept_passwords().forget(session_code(), draft);
}

// Keeps the password typed into the form, for this session and the form's
// draft.
void keep_password(const char* password) {
  const std::string draft = form_draft(), code = session_code();
  if (draft.empty() || code.empty() || !password || !password[0]) return;
  kept_passwords().keep(code, draft, password, [](const std::string& c) { return exists_sess_code(c.c_str()) != 0; });
}

// The firm list opened by the form's "Wybierz użytkownika" keeps it, for an
// administrator only: the list is open to workers too, whose requests keep
// nothing.
[[maybe_unused]] const bool kKeptOnPick = kal::pick_keeps(kPasswd, kNew, [](const char* p) {
  if (!user_is_admin()) {
    std::printf("mgs_Users: a password posted with a pick by a user who is no administrator, ignored\n");
    return;
  }
  if (form_draft().empty()) {
    std::printf("mgs_Users: a password posted with a pick for no draft of this session, ignored\n");
    return;
  }
  keep_password(p);
});

// The hash of a password being set, within the hashing budget of log-ins;
// false when it was not made (said in red).
bool hash_password(const std::string& password, std::string& hash) {
  users_login_budget_wait wait;
  const int rc = users_passwd_set_hash(password.c_str(), static_cast<std::uint32_t>(user_check_loggin()), hash, &wait);
  if (rc == 1) errorDisplay(kal::html_text(users_passwd_set_busy_text(wait)).c_str());
  if (rc < 0) errorDisplay(kal::msg(kal::m::password_not_saved));
  return rc == 0;
}

// The session logs out: the log-in page comes next instead of the list.
void log_out(int text) {
  errorDisplay(tr(text));
  sess_put("user_logged", "0");
  sess_put("logged_user_name", "");
  sess_put("Wyloguj", "");
  back_id = kList;
}

// A user's firm and login become a repairer and a receiving employee.
void link_firm(uint32_t id) {
  mgs_Naprawy_wykonawcy_replace(id);
  mgs_Naprawy_przyjmujacy_replace(id);
}

int usun_button_clicked(Users_ref* found);
int zatwierdz_button_clicked(Users_ref* found);

}  // namespace

// The list on the dictionary page shape: a user shows as its firm's name,
// then its login and role.
template <>
struct dict_desc<Users> : dict_desc_base<Users> {
  static constexpr int list_page = kList, new_page = kNew, edit_page = kEdit;
  static constexpr int name_pos() { return -1; }
  static constexpr bool list_filter = false;
  static const char* list_title() { return tr(281); }
  static constexpr int head_count = 3;
  static const char* list_head(int column) { return tr(column == 0 ? 294 : column == 1 ? 296 : 298); }
  static std::string list_label(const Users& r) { return Firmy_nazwa(r.Id); }
  static void list_cells(const Users& r, std::vector<std::string>& cells) {
    cells.push_back(r.user_name.str());
    cells.push_back(User_types_nazwa(r.Id_User_types));
  }
};

// --- roles and counts -------------------------------------------------------------------

const char* User_types_nazwa(uint32_t type) {
  switch (type) {
    case 1: return tr(356);
    case 2: return tr(357);
    case 3: return tr(358);
    default: return "";
  }
}

long Users_type_count(uint32_t type) {
  Users_tab* t = users();
  if (!t) return 0;
  Users_ref* ref = Users_tab_gets_Id_User_types(t, type, VTAB_CMP_EQUAL);
  const long n = ref ? ref->size : 0;
  if (ref) Users_ref_delete(&ref);
  return n;
}
long Users_admin_count() { return Users_type_count(1); }
long Users_worker_count() { return Users_type_count(2); }
long Users_other_count() { return Users_type_count(3); }
long Users_all_count() { return users() ? users()->size : 0; }
uint32_t Users_Id_Firmy(uint32_t Id) { return Id; }

int Users_types_select_name(uint32_t current, const char* name, int flags) {
  hashtbl* roles = hashtbl_new(3);
  if (!roles) return -1;
  for (uint32_t type = 1; type <= 3; ++type) hashtbl_put(roles, User_types_nazwa(type), from_z(type));
  app("<select name='");
  app(name);
  app("'>\n");
  const bool unlisted = (flags & glue_select_none_unless_listed) != 0 && (current < 1 || current > 3);
  if ((flags & 1) || unlisted) {
    app(current == 0 || unlisted ? "<option value=\"0\" selected>" : "<option value=\"0\">");
    app("----------------------------------\n");
  }
  for (uint32_t i = 0; i < roles->size; ++i) {
    app("<option value='");
    app(roles->values[i]);
    app(to_z(roles->values[i]) == current ? "' selected>" : "'>");
    app_text(roles->keys[i]);
    app("\n");
  }
  app("</select>");
  hashtbl_delete(&roles);
  return 0;
}

// --- the check --------------------------------------------------------------------------

int checkIfUserNameIsEmpty(const Users* user) {
  if (!user) return -1;
  if (user->user_name.view().find_first_not_of(" \t\r\n") != std::string_view::npos) return 0;
  errorDisplay("Login nie może być pusty!");
  return -5;
}

int checkIfAdminExists(const Users* user) {
  if (!user) return -1;
  if (Users_admin_count() > 0 || user->Id_User_types == 1) return 0;
  errorDisplay("Dodaj najpierw administratora!");
  return -4;
}

int Users_validate(std::string& msg, const Users* user) { return Users_validate(msg, user, 0); }

int Users_validate(std::string& msg, const Users* user, uint32_t stored_Id) {
  msg.clear();
  if (!user) {
    msg = "ERROR Users NULL!\n";
    return -1;
  }
  if (user->Id == 0) {
    msg = std::string(tr(295)) + "!\n";
    return -3;
  }
  if (const int rc = checkIfUserNameIsEmpty(user)) return rc;
  if (const int rc = checkIfAdminExists(user)) return rc;
  if (user->Id_User_types < 1 || user->Id_User_types > 3) {
    errorDisplay(kal::msg(kal::m::user_role_missing));
    return -8;
  }
  int rc = 0;
  kal::glue<Users>::each_by_id([&](const Users& other) {
    if (rc != 0 || other.Id == stored_Id) return;
    if (other.Id == user->Id) {
      errorDisplay(kal::msg(kal::m::user_firm_taken, {kal::html_text(Firmy_nazwa(user->Id))}).c_str());
      rc = -6;
    } else if (other.user_name.view() == user->user_name.view()) {
      errorDisplay(kal::msg(kal::m::user_login_taken, {kal::html_text(user->user_name.view())}).c_str());
      rc = -7;
    }
  });
  return rc;
}

int isAllowToRemoveUser(const Users* user) {
  if (!user) return 0;
  if (user->Id_User_types == 1 && Users_all_count() >= 2 && Users_admin_count() < 2) {
    errorDisplay(tr(299));
    return 0;
  }
  return 1;
}

// --- the form ----------------------------------------------------------------------------

int mgs_Users_del_ht(const char* prefix, const char* suffix) { return kal::glue<Users>::del_ht(prefix, suffix); }

int mgs_Users_display(const char* button, const char* c1, const char* c2, const char* c3, const char* c4,
                      const char* c5, const char* c6, const char* Id, const char* user_name,
                      const char* password_set, const char*, const char* Id_User_types) {
  const uint32_t firm = to_z(Id);
  app("<center>\n");
  html_form_open("p.htm");
  app("<table border=0>\n");
  app("<tr><td CLASS=pagetitle ALIGN=CENTER COLSPAN=2> ");
  app(tr(294));
  app(" </td></tr>\n");
  // The firm, picked through the firm list, whose links lead to the new page.
  app("<tr><td CLASS=fieldname>");
  app(form_input_submit("n_10", ustawienia_get("Wybierz_uzytkownika_button"), ""));
  app(kal::pick_field("USER_href", "p?n_" + std::to_string(kNew) + "=n&Users_Id=").c_str());
  app("</td>\n");
  app("<td>\n");
  if (firm == 0)
    app("&nbsp;");
  else
    app_text(Firmy_nazwa(firm));
  app("</td>\n");
  app("</tr>\n");
  app("<tr><td CLASS=fieldname>");
  app(tr(296));
  app(":</td><td COLSPAN=3>");
  static_cast<void>(limits_known);
  app(form_input_text2("Users_user_name", user_name ? user_name : "", kNameMax, 20, ""));
  app("</td></tr>\n");
  // A password is never written back.
  app("<tr><td CLASS=fieldname>");
  app(tr(297));
  app(":</td><td COLSPAN=3>");
  app("<INPUT TYPE=PASSWORD NAME=Users_user_passwd VALUE='' MAXLENGTH=38 SIZE=20>\n");
  if (password_set && password_set[0]) {
    app("<span class=\"password_set\">");
    app(kal::msg(kal::m::user_password_kept));
    app("</span>\n");
  }
  app("</td></tr>\n");
  app("<tr><td CLASS=fieldname>");
  app(tr(298));
  app(":</td><td COLSPAN=3>");
  // A stored user of no known role shows none.
  Users_types_select_name(to_z(Id_User_types), "Users_Id_User_types",
                          Id && to_z(Id) != 0 ? glue_select_none_unless_listed : 0);
  app("</td></tr>\n");
  app(form_input_hidden("Users_Id", Id ? Id : ""));
  app("\n");
  const char* captions[] = {c1, c2, c3, c4, c5, c6};
  if (c1 && c1[0]) {
    app("<tr><td colspan='2' align='center'>");
    app(form_input_submit(button, c1, ""));
    for (int i = 1; i < 6; ++i) {
      if (!captions[i] || !captions[i][0]) continue;
      app("&nbsp;&nbsp;&nbsp;");
      app(form_input_submit(button, captions[i], ""));
    }
    app("</td></tr>\n");
  }
  html_form_close();
  app("</table>\n");
  app("</center>\n");
  return 0;
}

int mgs_Users_edit_display(const Users* user) {
  if (!user) return -1;
  const std::string id = from_z(user->Id), role = from_z(user->Id_User_types);
  return mgs_Users_display(("n_" + std::to_string(kEdit)).c_str(), ustawienia_get("Anuluj_button"),
                           ustawienia_get("Zatwierdz_button"), ustawienia_get("Usun_button"), "", "", "", id.c_str(),
                           user->user_name.c_str(), "", "", role.c_str());
}

// --- passwords not stored yet -------------------------------------------------------------

namespace kal {

UserFormPasswords::~UserFormPasswords() {
  for (auto& [session, drafts] : kept_)
    for (auto& [draft, k] : drafts) users_passwd_wipe(k.password);
}

void UserFormPasswords::drop(std::map<std::string, Drafts>::iterator session, Drafts::iterator draft) {
  users_passwd_wipe(draft->second.password);
  session->second.erase(draft);
  --size_;
  if (session->second.empty()) kept_.erase(session);
}

void UserFormPasswords::keep(const std::string& session, const std::string& draft, std::string_view password,
                             const Live& live) {
  Drafts& drafts = kept_[session];
  Kept& k = drafts[draft];
  if (k.age == 0) ++size_;
  users_passwd_wipe(k.password);
  k.password.assign(password);
  k.age = ++made_;
  auto oldest_of = [](Drafts& d) {
    return std::min_element(d.begin(), d.end(), [](const auto& a, const auto& b) { return a.second.age < b.second.age; });
  };
  // The session's own oldest make room for it.
  while (drafts.size() > kPerSession) drop(kept_.find(session), oldest_of(drafts));
  if (size_ <= most_) return;
  // Those of sessions that ended go.
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (it->first == session || live(it->first)) {
      ++it;
      continue;
    }
    for (auto& [d, gone] : it->second) users_passwd_wipe(gone.password);
    size_ -= it->second.size();
    it = kept_.erase(it);
  }
  // Every session still lives: never the case while sessions are capped.
  while (size_ > most_) {
    auto session_of_oldest = kept_.end();
    Drafts::iterator oldest;
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      const auto o = oldest_of(it->second);
      if (session_of_oldest == kept_.end() || o->second.age < oldest->second.age) {
        session_of_oldest = it;
        oldest = o;
      }
    }
    drop(session_of_oldest, oldest);
  }
}

const std::string* UserFormPasswords::find(const std::string& session, const std::string& draft) const {
  const auto s = kept_.find(session);
  if (s == kept_.end()) return nullptr;
  const auto d = s->second.find(draft);
  return d == s->second.end() ? nullptr : &d->second.password;
}

void UserFormPasswords::forget(const std::string& session, const std::string& draft) {
  const auto s = kept_.find(session);
  if (s == kept_.end()) return;
  const auto d = s->second.find(draft);
  if (d != s->second.end()) drop(s, d);
}

}  // namespace kal

// --- the pages ---------------------------------------------------------------------------

int mgs_Users_list() { return kal::dict<Users>::list(""); }

int mgs_Users_new(const char* action_arg) {
  const std::string_view action = action_arg ? action_arg : "";
  if (is(action, "Anuluj_button")) {
    forget_kept();
    sess_nav_set(kNew, "l");
    back_id = kList;
    return 0;
  }
  // The password typed now, else the one typed before for this form.
  const std::string password = posted_password();
  bool refused = false;
  const uint32_t made = is(action, "Zatwierdz_button") ? kal::glue<Users>::made_before(&refused) : 0;
  if (made != 0) {
    // The user an earlier press of this form added takes what was changed
    // since (Back, a correction), as the user's own page would store it;
    // still one user.
    Users_tab* t = users();
    Users_ref* found = t ? Users_tab_gets_Id(t, made, VTAB_CMP_EQUAL) : nullptr;
    if (!found) return -1;
    forget_kept();
    // The password typed is stored on its own, never told as a field.
    kal::glue<Users>::correcting(made, {"Users_user_name", "Users_Id_User_types"});
    const int rc = zatwierdz_button_clicked(found);
    Users_ref_delete(&found);
    return rc;
  }
  if (refused) {
    sess_nav_set(kNew, "n");
  } else if (is(action, "Zatwierdz_button")) {
    Users u{};
    u.Id = var_z("Users_Id");
    u.user_name = var_kept_s("Users_user_name");
    u.created_time = static_cast<int64_t>(std::time(nullptr));
    u.Id_User_types = var_z("Users_Id_User_types");
    const std::string* kept = password.empty() ? kept_password() : nullptr;
    std::string msg, hash;
    if (Users_validate(msg, &u, 0) != 0) {
      if (!msg.empty()) errorDisplay(msg.c_str());
    } else if (password.empty() && !kept) {
      // Nobody means to leave an account open.
      errorDisplay(kal::msg(kal::m::user_password_missing));
    } else if (hash_password(kept ? *kept : password, hash)) {
      u.user_passwd = hash;
      Users_tab* t = users();
      if (!t || Users_tab_insert(t, &u) != 0) {
        errorDisplay(kal::msg(kal::m::user_not_added));
        return 0;
      }
      forget_kept();
      sess_nav_set(kNew, "");
      kal::dict_save<Users>();
      link_firm(u.Id);
      return mgs_Users_list();
    }
    sess_nav_set(kNew, "n");
  }
  // A password the form posted and did not store is kept for it.
  if (!password.empty()) keep_password(password.c_str());
  const bool password_set = kept_password() != nullptr;
  return mgs_Users_display(("n_" + std::to_string(kNew)).c_str(), ustawienia_get("Anuluj_button"),
                           ustawienia_get("Zatwierdz_button"), "", "", "", "", var_s("Users_Id"),
                           var_s("Users_user_name"), password_set ? "1" : "", "", var_s("Users_Id_User_types"));
}

int mgs_Users_edit(const char* action_arg) {
  const std::string_view action = action_arg ? action_arg : "";
  if (is(action, "Anuluj_button")) {
    sess_nav_set(kEdit, "l");
    back_id = kList;
    return 0;
  }
  const uint32_t id = var_z("Users_Id");
  if (id == UINT32_MAX) {
    app(("mgs_Users_edit() bad page parameter Users_Id='" + kal::html_text(var_s("Users_Id")) + "' !\n").c_str());
    app("<br\n>");
    return -1;
  }
  Users_tab* t = users();
  Users_ref* found = t ? Users_tab_gets_Id(t, id, VTAB_CMP_EQUAL) : nullptr;
  if (!found) return -1;
  int rc;
  if (is(action, "Usun_button")) {
    rc = usun_button_clicked(found);
  } else if (is(action, "Zatwierdz_button")) {
    rc = zatwierdz_button_clicked(found);
  } else {
    const Users* stored = found->size > 0 ? vtab_row<Users>(found->first) : nullptr;
    rc = stored ? mgs_Users_edit_display(stored) : -1;
  }
  Users_ref_delete(&found);
  return rc;
}

namespace {

int usun_button_clicked(Users_ref* found) {
  const Users* stored = found->size > 0 ? vtab_row<Users>(found->first) : nullptr;
  if (!stored) return -1;
  const uint32_t logged = var_z("user_logged");
  if (!isAllowToRemoveUser(stored)) return mgs_Users_list();
  const uint32_t id = stored->Id;
  Users_tab_removes(users(), found);
  sess_nav_set(kEdit, "");
  kal::dict_save<Users>();
  // Nobody stays logged in as a user that is gone: a user made later for the
  // same firm would be him.
  sess_log_out_user(id);
  if (id == logged) {
    log_out(301);
    return 0;
  }
  return mgs_Users_list();
}

int zatwierdz_button_clicked(Users_ref* found) {
  const Users* stored = found->size > 0 ? vtab_row<Users>(found->first) : nullptr;
  if (!stored) return -1;
  const long admins = Users_admin_count();
  const uint32_t logged = var_z("user_logged");
  // What the form typed; the other fields keep what is stored (a colleague
  // may have changed them since the form was shown).
  Users u = *stored;
  u.Id = var_z("Users_Id");
  if (kal::var_typed("Users_user_name")) u.user_name = var_kept_s("Users_user_name");
  if (kal::var_typed("Users_Id_User_types")) u.Id_User_types = var_z("Users_Id_User_types");
  std::string msg;
  if (Users_validate(msg, &u, stored->Id) != 0) {
    if (!msg.empty()) errorDisplay(msg.c_str());
    sess_nav_set(kNew, "n");
    return mgs_Users_edit_display(stored);
  }
  // The last administrator stays one.
  const bool keeps_admin = stored->Id_User_types == 1 && u.Id_User_types != 1 && admins < 2;
  if (keeps_admin) {
    u.Id_User_types = 1;
    errorDisplay(tr(300));
  }
  // An empty password field keeps the stored password.
  const std::string password = posted_password();
  if (!password.empty()) {
    std::string hash;
    if (!hash_password(password, hash)) return mgs_Users_edit_display(stored);
    u.user_passwd = hash;
  }
  // The logged user who gives his own user another Id is that user no more.
  const uint32_t old_id = stored->Id;
  const bool rekeyed_self = logged == old_id && u.Id != old_id;
  using G = kal::glue<Users>;
  G::save_typed(old_id, "", "", keeps_admin ? std::vector<std::string_view>{"user_name"}
                                            : std::vector<std::string_view>{"user_name", "Id_User_types"});
  if (!password.empty()) G::set_by_action<&Users::user_passwd>(old_id, u.user_passwd.c_str());
  // The Id the form gives the user.
  if (u.Id != old_id) G::set_by_action<&Users::Id>(old_id, u.Id);
  sess_nav_set(kEdit, "");
  kal::dict_save<Users>();
  link_firm(u.Id);
  // Whoever knew the old password, or is logged in under the old Id, logs in
  // again; the session that made the change stays.
  if (!password.empty() || u.Id != old_id) sess_log_out_user(old_id);
  if (rekeyed_self) {
    log_out(302);
    return 0;
  }
  return mgs_Users_list();
}

}  // namespace

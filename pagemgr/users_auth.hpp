// Passwords and the log-in check of the users table.
//
// `Users.user_passwd` holds a salted hash made by libsodium's password
// hashing (Argon2id), recognised by its prefix "$argon2id$".  Any other value
// is a plain-text password from an older file: it is accepted once, at the
// user's next log-in, and replaced there by its hash ("Users.dat" is
// rewritten at once).  Comparisons take the same time whatever the password.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pagemgr/Users.hpp"

// Results of users_check_login.
inline constexpr int USERS_LOGIN_OK = 0;
inline constexpr int USERS_LOGIN_UNKNOWN_USER = 1;  // no user of that name
inline constexpr int USERS_LOGIN_BAD_PASSWORD = 2;
inline constexpr int USERS_LOGIN_REFUSED = 3;       // users_login_refused()

// The name a log-in goes by: the name as typed when a user has that very
// name, else the name as a users' file keeps it, without its leading blanks
// and tabs (a user made as "  lead" is stored and read back as "lead").
// Every check of a log-in (the user, its throttle, its budget) takes it.
std::string users_login_name(const char* typed);

// The log-in check: finds the user by name (byte for byte) in _pagemgr's
// users table and verifies the password (NULL counts as "").  On success
// *user (when given) points at the user's record, and a plain-text password
// has been replaced by its hash and "Users.dat" rewritten.  While
// users_login_refused() nothing is looked up.
int users_check_login(const char* user_name, const char* password, const Users** user);

// Stores the hash of password as the user's `user_passwd` (the user pages;
// they save "Users.dat" afterwards).  0; -1 no page manager or no user of
// that Id; -2 the hash could not be made (out of memory).
int users_set_password(std::uint32_t id, const char* password);

// 1 while log-ins must be refused: "Users.dat" exists but could not be read
// whole, or there is no page manager.  The dispatcher checks it before any
// log-in, the one without users included.
int users_login_refused();
// The message that tells the user why (Polish UI: Polish, else English).
const char* users_login_refused_text();
// 1 when there is no user at all and "Users.dat" is sound: the state in
// which everybody works as administrator.  0 otherwise (also while log-ins
// are refused).
int users_none();

// Wrong log-ins of one user name from one address: after
// kal::LoginThrottle::kFreeTries of them in a row, further tries of that name
// from that address are refused at once, without a look at the password,
// until a wait has passed that doubles with every further wrong try (1 s,
// 2 s, 4 s ...) up to kal::LoginThrottle::kMaxWaitS.  Other addresses, and
// other names, are not held up; a right password ends the waits of its name
// and address.
// The seconds still to wait before the next try; 0: it may be tried now.
int users_login_wait(const char* address, const char* user_name);
// A wrong name or password was tried; a right one.
void users_login_failed(const char* address, const char* user_name);
void users_login_succeeded(const char* address, const char* user_name);
// The message of a refused try (Polish UI: Polish, else English); the name
// as it goes into the page.
std::string users_login_wait_text(const std::string& user_name_html, int seconds);
// The address the tries above count under: the address itself, or, for a
// browser whose session logged in as that name before (session_user, as
// kal::sess_request_user gives it), a desk of its own at that address, which
// the wrong tries of others from there never hold up.
std::string users_login_desk(const char* address, const char* user_name, std::uint32_t session_user);

// The hashing a log-in costs (a full password hash, a tenth of a second or
// more of the one server thread) is bounded whatever the addresses it comes
// from, right passwords and wrong ones alike: per user name
// (kal::LoginHashBudget::kNameBurst tries at once, then one every
// kNameSeconds seconds), and for all names together in the processor time it
// takes of the server thread (kAllBurst seconds at once, then kAllShare of
// every second).  A desk that logged in as that name before (one of the
// kDesksPerName addresses used last, or a browser whose session was that
// user's) has a budget of that name of its own, the desks together
// (kDeskBurst tries, then one every kDeskSeconds seconds), which the tries of
// others never spend and the budget of all names never holds up (their
// hashing counts to it): a guesser never keeps the rightful user out, also
// after a restart of the program (the desks are kept in kal::kDesksFile).  A try
// beyond its budget is refused at once, without a look at the password, and
// says how long to wait; other requests are served meanwhile.  Only a name
// whose check would hash (a user with a hashed password) is held up.
struct users_login_budget_wait {
  int seconds = 0;       // 0: the password may be checked now
  bool for_all = false;  // the budget of every name together ran out
  bool own_desk = false; // the try comes from a desk of that name
};
// session_user: the user whose session the request came through (0 none).
users_login_budget_wait users_login_budget(const char* user_name, const char* address, std::uint32_t session_user);
// A password of an existing user was checked through the budget `how` from
// users_login_budget, taking that many seconds of the thread's processor
// time (users_thread_seconds); right: it was the user's password (the
// address is then a desk of that name).
void users_login_budget_spent(const char* user_name, const char* address, const users_login_budget_wait& how,
                              double seconds, bool right);
// The message of a try the budget refuses (the UI's language); the name as
// it goes into the page.
std::string users_login_budget_text(const std::string& user_name_html, const users_login_budget_wait& wait);
// The processor time of the calling thread, in seconds: what a check takes
// of the server thread, however busy the machine is otherwise.
double users_thread_seconds();

// A password set on the users page (a new user's, an edit's new one) costs
// a hash as a log-in does, and is hashed within the budget of log-ins: as a
// try at a desk of the user whose session sets it (session_user; no name
// while no user exists and everybody works as administrator), which his own
// log-ins at his desks spend too and nobody else's tries do.  It counts to
// that name's desks alone, not to the hashing of every name together, so
// that a user just made never waits at his first log-in for the hashing
// that made him.  0: out holds the hash; 1: refused without a look at the
// password, *wait (when given) says how long to wait
// (users_passwd_set_busy_text); -1: the hash could not be made.
int users_passwd_set_hash(const char* password, std::uint32_t session_user, std::string& out,
                          users_login_budget_wait* wait);
// The message of a password the budget refused (the UI's language).
std::string users_passwd_set_busy_text(const users_login_budget_wait& wait);

namespace kal {

// The desks of every name, kept across restarts of the program in this file
// of the install directory (the current directory): a line for each desk,
// the time of its last log-in in seconds, its address and the name, where a
// blank, a control byte or "%" of an address or a name is written as "%"
// and two hexadecimal digits.  It is read at the first log-in after the
// start and rewritten through the atomic helper at every right password; a
// name keeps at most LoginHashBudget::kDesksPerName desks, as in memory.
inline constexpr char kDesksFile[] = "login_desks.txt";
// The most of the desks file that is read: far more than the desks kept
// (LoginHashBudget::kMaxNames names of kDesksPerName desks) ever take.
inline constexpr std::size_t kDesksFileMax = 8u << 20;
// The text of a desks file (CR LF read as LF), at most its first
// kDesksFileMax bytes (a longer file is said on the console: its line cut
// there counts as one without an end).  0, or -1 when it could not be read.
int read_desks_file(const std::string& path, std::string& text);

// A budget that fills at a steady rate up to its size; what is spent may
// take it below zero, and a spending that needs some of it waits until the
// budget holds that much again.
class TokenBucket {
 public:
  using Clock = std::chrono::steady_clock;
  TokenBucket(double size, double per_second) : size_(size), per_second_(per_second), tokens_(size) {}
  // The time until the budget holds need (zero when it holds it now).
  Clock::duration wait(Clock::time_point now, double need) const;
  void spend(Clock::time_point now, double amount);
  // Whether the bucket is full again at now (nothing to remember).
  bool full(Clock::time_point now) const { return level(now) >= size_; }

 private:
  double level(Clock::time_point now) const;
  double size_, per_second_, tokens_;
  Clock::time_point at_{};  // when tokens_ was the level
  bool started_ = false;
};

// The budgets of users_login_budget, on a clock of the caller's.
class LoginHashBudget {
 public:
  using Clock = TokenBucket::Clock;
  // More than the free tries of one address (kal::LoginThrottle), so that
  // a user who mistyped at one machine logs in at another.
  static constexpr double kNameBurst = 10;   // tries of a name
  static constexpr double kNameSeconds = 2;  // one more try of a name
  static constexpr double kAllBurst = 1.0;   // seconds of hashing, every name together
  static constexpr double kAllShare = 0.25;  // of every second
  // The desks of a name together (never the strangers' tries).
  static constexpr double kDeskBurst = 10;
  static constexpr double kDeskSeconds = 2;
  // At most this many names are remembered; the full buckets go first.
  static constexpr std::size_t kMaxNames = 4096;
  // The desks remembered of a name (the least recently used go).
  static constexpr std::size_t kDesksPerName = 8;

  // The wait of a try of name; own_desk: from a desk of that name.
  users_login_budget_wait wait(const std::string& name, Clock::time_point now, bool own_desk = false) const;
  // A try of name took seconds of hashing.
  void spend(const std::string& name, Clock::time_point now, double seconds, bool own_desk = false);
  // A try of the desks of name alone, apart from the hashing of every name
  // (a password set by that user, users_passwd_set_hash).
  void spend_desk(const std::string& name, Clock::time_point now);
  // The addresses that logged in as a name are its desks.
  bool desk(const std::string& name, const std::string& address) const;
  void add_desk(const std::string& name, const std::string& address, Clock::time_point now);
  std::size_t names() const { return names_.size(); }
  std::size_t desks(const std::string& name) const;

  // Every desk of every name with the time of its last log-in.
  struct desk_entry {
    std::string name, address;
    Clock::time_point used;
  };
  std::vector<desk_entry> desk_entries() const;
  // The text of the desks file (see kDesksFile) for the desks, now being
  // wall_now seconds of the calendar; the desks a text gives back, added to
  // budget as of then.  A line that makes no sense (a time before 1970 or
  // after the year 9999 too) is left out, and so is a last line without its
  // end, each said on the console; of the rest, only the desks that stay
  // (the names and desks used last) are added, so that a text of any length
  // takes no longer than sorting its lines.
  std::string desks_text(Clock::time_point now, std::int64_t wall_now) const;
  void add_desks(std::string_view text, Clock::time_point now, std::int64_t wall_now);

 private:
  struct Desks {
    TokenBucket budget{kDeskBurst, 1.0 / kDeskSeconds};
    std::map<std::string, Clock::time_point> used;  // address -> its last log-in
  };
  void make_room(Clock::time_point now);
  TokenBucket all_{kAllBurst, kAllShare};
  std::map<std::string, TokenBucket> names_;
  std::map<std::string, Desks> desks_;
};

// The bookkeeping of those waits, on a clock of the caller's.
class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kFreeTries = 3;
  static constexpr int kMaxWaitS = 5;
  // A name and address that have tried nothing wrong for this long start
  // afresh; at most kMaxEntries of them are remembered (the oldest go).
  static constexpr std::chrono::minutes kForgetAfter{15};
  static constexpr std::size_t kMaxEntries = 4096;

  int wait_seconds(const std::string& address, const std::string& name, Clock::time_point now) const;
  void failed(const std::string& address, const std::string& name, Clock::time_point now);
  void succeeded(const std::string& address, const std::string& name);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point last{};   // the last wrong try
    Clock::time_point until{};  // no try before this
  };
  using Key = std::pair<std::string, std::string>;
  void make_room(Clock::time_point now);
  std::map<Key, Entry> entries_;
};

// 1 when a stored password is a hash (begins with "$argon2id$").
bool users_passwd_is_hash(const char* stored);
// The hash of a password into out; 0, or -1 when it could not be made.
// Every hash made is said on the console ("users_passwd_hash(): ...").
int users_passwd_hash(const char* password, std::string& out);
// Overwrites the text's bytes before it is emptied (a password held in
// memory no longer).
void users_passwd_wipe(std::string& text);
// 1 when password matches the stored value (hash or plain text), in time
// that does not depend on where they differ.
bool users_passwd_matches(const char* stored, const char* password);

}  // namespace kal

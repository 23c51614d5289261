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
#include <utility>

#include "pagemgr/Users.hpp"

// Results of users_check_login.
inline constexpr int USERS_LOGIN_OK = 0;
inline constexpr int USERS_LOGIN_UNKNOWN_USER = 1;  // no user of that name
inline constexpr int USERS_LOGIN_BAD_PASSWORD = 2;
inline constexpr int USERS_LOGIN_REFUSED = 3;       // users_login_refused()

// The log-in check: finds the user by name (byte for byte) in _pagemgr's
// users table and verifies the password (NULL counts as "").  On success
// *user (when given) points at the user's record, and a plain-text password
// has been replaced by its hash and "Users.dat" rewritten.  While
// users_login_refused() nothing is looked up.
int users_check_login(const char* user_name, const char* password, Users** user);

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

// The hashing a wrong password costs (a full password hash, a tenth of a
// second or more of the one server thread) is bounded whatever the addresses
// it comes from: per user name (kal::LoginHashBudget::kNameBurst wrong tries
// at once, then one every kNameSeconds seconds), and for all names together
// in the processor time it takes of the server thread (kAllBurst seconds at
// once, then kAllShare of every second).  A try beyond either is refused at
// once, without a look at the password, and says how long to wait; other
// requests are served meanwhile.  Only a name whose check would hash (a user
// with a hashed password) is held up, and a right password costs nothing of
// either budget.
struct users_login_budget_wait {
  int seconds = 0;       // 0: the password may be checked now
  bool for_all = false;  // the budget of every name together ran out
};
users_login_budget_wait users_login_budget(const char* user_name);
// A wrong password of an existing user was checked, taking that many
// seconds of the thread's processor time (users_thread_seconds).
void users_login_budget_spent(const char* user_name, double seconds);
// The message of a try the budget refuses (the UI's language); the name as
// it goes into the page.
std::string users_login_budget_text(const std::string& user_name_html, const users_login_budget_wait& wait);
// The processor time of the calling thread, in seconds: what a check takes
// of the server thread, however busy the machine is otherwise.
double users_thread_seconds();

namespace kal {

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
  static constexpr double kNameBurst = 10;   // wrong tries of a name
  static constexpr double kNameSeconds = 2;  // one more try of a name
  static constexpr double kAllBurst = 1.0;   // seconds of hashing, every name together
  static constexpr double kAllShare = 0.25;  // of every second
  // At most this many names are remembered; the full buckets go first.
  static constexpr std::size_t kMaxNames = 4096;

  users_login_budget_wait wait(const std::string& name, Clock::time_point now) const;
  // A wrong password of name took seconds of hashing.
  void spend(const std::string& name, Clock::time_point now, double seconds);
  std::size_t names() const { return names_.size(); }

 private:
  void make_room(Clock::time_point now);
  TokenBucket all_{kAllBurst, kAllShare};
  std::map<std::string, TokenBucket> names_;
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
int users_passwd_hash(const char* password, std::string& out);
// 1 when password matches the stored value (hash or plain text), in time
// that does not depend on where they differ.
bool users_passwd_matches(const char* stored, const char* password);

}  // namespace kal

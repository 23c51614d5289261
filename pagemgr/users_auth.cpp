#include "pagemgr/users_auth.hpp"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <unistd.h>

#include "db/vtab_write.hpp"
#include "lib/vtab_codec.hpp"
#include "pagemgr/pagemgr.hpp"
#include "platform/commit.hpp"
#include "platform/file_state.hpp"
#include "platform/textfile.hpp"
#include "server/msgs.hpp"

namespace {

constexpr char kHashPrefix[] = "$argon2id$";

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::printf("sodium_ready(): sodium_init() failed, passwords cannot be checked\n");
  return ready;
}

// The list element of a record, for the by-list updates.
Users_listelem* element_of(Users_tab* tab, const Users* user) {
  for (Users_listelem* e = tab->first; e != nullptr; e = e->next)
    if (e->row == user) return e;
  return nullptr;
}

// Stores a new password text in one record (not in others of the same Id).
int store_passwd(Users_tab* tab, const Users* user, const char* value) {
  Users_listelem* elem = element_of(tab, user);
  if (!elem) return -1;
  Users_ref* ref = Users_ref_new();
  if (!ref) return -2;
  int rc = Users_ref_append(ref, elem) ? 0 : -2;
  if (rc == 0) Users_tab_update_user_passwd(tab, ref, value, vtab_writer());
  Users_ref_delete(&ref);
  return rc;
}

}  // namespace

namespace kal {

bool users_passwd_is_hash(const char* stored) {
  return stored && std::strncmp(stored, kHashPrefix, sizeof kHashPrefix - 1) == 0;
}

int users_passwd_hash(const char* password, std::string& out) {
  if (!sodium_ready()) return -1;
  if (!password) password = "";
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password, std::strlen(password), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return -1;
  out.assign(hash);
  sodium_memzero(hash, sizeof hash);
  std::printf("users_passwd_hash(): a password hashed\n");
  return 0;
}

void users_passwd_wipe(std::string& text) {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

bool users_passwd_matches(const char* stored, const char* password) {
  if (!sodium_ready()) return false;
  if (!stored) stored = "";
  if (!password) password = "";
  const std::size_t password_len = std::strlen(password);
  if (users_passwd_is_hash(stored)) {
    // The verifier reads a terminated text of at most crypto_pwhash_STRBYTES.
    char hash[crypto_pwhash_STRBYTES] = {};
    const std::size_t n = std::strlen(stored);
    if (n >= sizeof hash) return false;
    std::memcpy(hash, stored, n);
    return crypto_pwhash_str_verify(hash, password, password_len) == 0;
  }
  // A plain-text password: compare digests of equal length, so that neither
  // the length nor the first differing byte shows in the time taken.
  unsigned char a[crypto_generichash_BYTES];
  unsigned char b[crypto_generichash_BYTES];
  crypto_generichash(a, sizeof a, reinterpret_cast<const unsigned char*>(stored), std::strlen(stored), nullptr, 0);
  crypto_generichash(b, sizeof b, reinterpret_cast<const unsigned char*>(password), password_len, nullptr, 0);
  return sodium_memcmp(a, b, sizeof a) == 0;
}

int LoginThrottle::wait_seconds(const std::string& address, const std::string& name, Clock::time_point now) const {
  const auto it = entries_.find(Key(address, name));
  if (it == entries_.end() || it->second.until <= now) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.until - now).count();
  return static_cast<int>((left + 999) / 1000);
}

void LoginThrottle::failed(const std::string& address, const std::string& name, Clock::time_point now) {
  Key key(address, name);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    make_room(now);
    it = entries_.emplace(std::move(key), Entry{}).first;
  }
  Entry& e = it->second;
  if (e.failures > 0 && now - e.last >= kForgetAfter) e = Entry{};
  ++e.failures;
  e.last = now;
  if (e.failures >= kFreeTries) {
    const int shift = std::min(e.failures - kFreeTries, 8);
    e.until = now + std::chrono::seconds(std::min(1 << shift, kMaxWaitS));
  }
}

void LoginThrottle::succeeded(const std::string& address, const std::string& name) {
  entries_.erase(Key(address, name));
}

void LoginThrottle::make_room(Clock::time_point now) {
  if (entries_.size() < kMaxEntries) return;
  std::erase_if(entries_, [&](const auto& kv) { return now - kv.second.last >= kForgetAfter && kv.second.until <= now; });
  while (entries_.size() >= kMaxEntries) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    entries_.erase(oldest);
  }
}

double TokenBucket::level(Clock::time_point now) const {
  if (!started_ || now <= at_) return tokens_;
  const double gained = std::chrono::duration<double>(now - at_).count() * per_second_;
  return std::min(size_, tokens_ + gained);
}

TokenBucket::Clock::duration TokenBucket::wait(Clock::time_point now, double need) const {
  const double missing = need - level(now);
  if (missing <= 0) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(missing / per_second_));
}

void TokenBucket::spend(Clock::time_point now, double amount) {
  tokens_ = level(now) - amount;
  at_ = std::max(now, at_);
  started_ = true;
}

namespace {

// Whole seconds, rounded up: at least 1 for any wait at all.
int seconds_of(TokenBucket::Clock::duration d) {
  if (d <= TokenBucket::Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return static_cast<int>((ms + 999) / 1000);
}

}  // namespace

users_login_budget_wait LoginHashBudget::wait(const std::string& name, Clock::time_point now, bool own_desk) const {
  if (own_desk) {
    const auto it = desks_.find(name);
    return {it == desks_.end() ? 0 : seconds_of(it->second.budget.wait(now, 1)), false, true};
  }
  const auto it = names_.find(name);
  const int own = it == names_.end() ? 0 : seconds_of(it->second.wait(now, 1));
  const int all = seconds_of(all_.wait(now, 0));
  if (own == 0 && all == 0) return {};
  return own >= all ? users_login_budget_wait{own, false} : users_login_budget_wait{all, true};
}

void LoginHashBudget::spend(const std::string& name, Clock::time_point now, double seconds, bool own_desk) {
  all_.spend(now, seconds);
  if (own_desk) {
    spend_desk(name, now);
    return;
  }
  auto it = names_.find(name);
  if (it == names_.end()) {
    make_room(now);
    it = names_.emplace(name, TokenBucket(kNameBurst, 1.0 / kNameSeconds)).first;
  }
  it->second.spend(now, 1);
}

void LoginHashBudget::spend_desk(const std::string& name, Clock::time_point now) {
  auto it = desks_.find(name);
  if (it == desks_.end()) {
    make_room(now);
    it = desks_.emplace(name, Desks{}).first;
  }
  it->second.budget.spend(now, 1);
}

bool LoginHashBudget::desk(const std::string& name, const std::string& address) const {
  const auto it = desks_.find(name);
  return it != desks_.end() && it->second.used.count(address) != 0;
}

void LoginHashBudget::add_desk(const std::string& name, const std::string& address, Clock::time_point now) {
  auto it = desks_.find(name);
  if (it == desks_.end()) {
    make_room(now);
    it = desks_.emplace(name, Desks{}).first;
  }
  auto& used = it->second.used;
  used[address] = now;
  while (used.size() > kDesksPerName)
    used.erase(std::min_element(used.begin(), used.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; }));
}

std::size_t LoginHashBudget::desks(const std::string& name) const {
  const auto it = desks_.find(name);
  return it == desks_.end() ? 0 : it->second.used.size();
}

std::vector<LoginHashBudget::desk_entry> LoginHashBudget::desk_entries() const {
  std::vector<desk_entry> out;
  for (const auto& [name, d] : desks_)
    for (const auto& [address, at] : d.used) out.push_back({name, address, at});
  return out;
}

namespace {

// A word of the desks file: blanks, control bytes and "%" as "%XX".
void put_word(std::string& out, std::string_view word) {
  static const char hex[] = "0123456789ABCDEF";
  for (const char c : word) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7f || c == '%') {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The word back; false for a "%" without two hexadecimal digits.
bool take_word(std::string_view word, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      out += word[i];
      continue;
    }
    if (i + 2 >= word.size()) return false;
    const int hi = hex_digit(word[i + 1]), lo = hex_digit(word[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// A desk used longer ago than this counts as used then (so that a clock
// set far back never makes a time point out of range).
constexpr std::int64_t kLongestAgeS = 100LL * 366 * 24 * 3600;
// The latest time a desk's line may name: the end of the year 9999.  A
// time beyond it, or before 1970, is no time this program wrote.
constexpr std::int64_t kLatestDeskTime = 253402300799LL;

}  // namespace

std::string LoginHashBudget::desks_text(Clock::time_point now, std::int64_t wall_now) const {
  std::string text;
  for (const desk_entry& d : desk_entries()) {
    const auto ago = std::chrono::duration_cast<std::chrono::seconds>(now - d.used).count();
    text += std::to_string(wall_now - std::clamp<std::int64_t>(ago, 0, kLongestAgeS));
    text += ' ';
    put_word(text, d.address);
    text += ' ';
    put_word(text, d.name);
    text += '\n';
  }
  return text;
}

void LoginHashBudget::add_desks(std::string_view text, Clock::time_point now, std::int64_t wall_now) {
  // Only the desks that would stay are added: per name the kDesksPerName
  // used last, of the kMaxNames names used last, so that a file of any
  // length costs no more than sorting its lines (one desk after another
  // would push the oldest names out one by one).
  struct line_desk {
    std::int64_t ago;
    std::size_t line_no;
    std::string name, address;
  };
  std::vector<line_desk> read;
  std::size_t line_no = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    ++line_no;
    if (end == std::string_view::npos) {
      // A file cut short (a crash while it was written elsewhere, a disk
      // full): its last line may be a word short, a name cut to another.
      std::printf("%s: line %zu has no end, left out\n", kDesksFile, line_no);
      break;
    }
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const std::size_t b1 = line.find(' ');
    const std::size_t b2 = b1 == std::string_view::npos ? b1 : line.find(' ', b1 + 1);
    std::int64_t when = 0;
    std::string address, name;
    const std::string_view time_text = line.substr(0, b1);
    const auto parsed = std::from_chars(time_text.data(), time_text.data() + time_text.size(), when);
    if (b2 == std::string_view::npos || parsed.ec != std::errc() || parsed.ptr != time_text.data() + time_text.size() ||
        when < 0 || when > kLatestDeskTime || !take_word(line.substr(b1 + 1, b2 - b1 - 1), address) ||
        !take_word(line.substr(b2 + 1), name) || name.empty()) {
      std::printf("%s: line %zu makes no sense, left out\n", kDesksFile, line_no);
      continue;
    }
    // Both times lie within 0 .. kLatestDeskTime here or the difference is
    // taken as none: no overflow whatever the file or the clock says.
    const std::int64_t ago =
        wall_now > when && wall_now <= kLatestDeskTime ? std::min(wall_now - when, kLongestAgeS) : 0;
    read.push_back({ago, line_no, std::move(name), std::move(address)});
  }
  // The newest first (a later line first among equal times: it was the
  // last word on that desk).
  std::sort(read.begin(), read.end(), [](const line_desk& a, const line_desk& b) {
    return a.ago != b.ago ? a.ago < b.ago : a.line_no > b.line_no;
  });
  std::map<std::string_view, std::vector<std::string_view>> kept;
  std::vector<const line_desk*> added;
  for (const line_desk& d : read) {
    auto it = kept.find(d.name);
    if (it == kept.end()) {
      if (kept.size() >= kMaxNames) continue;
      it = kept.emplace(d.name, std::vector<std::string_view>{}).first;
    }
    std::vector<std::string_view>& addresses = it->second;
    if (addresses.size() >= kDesksPerName ||
        std::find(addresses.begin(), addresses.end(), d.address) != addresses.end())
      continue;
    addresses.push_back(d.address);
    added.push_back(&d);
  }
  // The oldest first, as they were used.
  for (auto d = added.rbegin(); d != added.rend(); ++d)
    add_desk((*d)->name, (*d)->address, now - std::chrono::seconds((*d)->ago));
}

int read_desks_file(const std::string& path, std::string& text) {
  text.clear();
  // Only a plain file is opened, never waited for.
  const int fd = open_to_read(path);
  std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "rb");
  if (!f) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  // One byte more than is kept tells a longer file.
  std::string bytes;
  char chunk[1 << 16];
  std::size_t n = 0;
  while (bytes.size() <= kDesksFileMax &&
         (n = std::fread(chunk, 1, std::min(sizeof chunk, kDesksFileMax + 1 - bytes.size()), f)) > 0)
    bytes.append(chunk, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return -1;
  const bool longer = bytes.size() > kDesksFileMax;
  if (longer) bytes.resize(kDesksFileMax);
  if (longer)
    std::printf("%s: longer than %zu bytes, only its first lines are read\n", path.c_str(), kDesksFileMax);
  text = text_from_disk(bytes);
  return 0;
}

void LoginHashBudget::make_room(Clock::time_point now) {
  if (names_.size() >= kMaxNames) {
    std::erase_if(names_, [&](const auto& kv) { return kv.second.full(now); });
    // Every one still refilling: the budget of a name that comes back starts
    // full, which the budget of all names together still bounds.
    while (names_.size() >= kMaxNames) names_.erase(names_.begin());
  }
  // Desks are only made by right passwords: the users there are.  A name
  // whose desks were forgotten is a stranger's again.
  while (desks_.size() >= kMaxNames) {
    auto last_used = [](const Desks& d) {
      Clock::time_point t{};
      for (const auto& [address, at] : d.used) t = std::max(t, at);
      return t;
    };
    desks_.erase(std::min_element(desks_.begin(), desks_.end(), [&](const auto& a, const auto& b) {
      return last_used(a.second) < last_used(b.second);
    }));
  }
}

}  // namespace kal

namespace {

kal::LoginThrottle& login_throttle() {
  static kal::LoginThrottle throttle;
  return throttle;
}

std::int64_t wall_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The desks the program knew when it last ran, read at the first log-in.
kal::LoginHashBudget& login_budget() {
  static kal::LoginHashBudget budget = [] {
    kal::LoginHashBudget b;
    std::string text;
    if (kal::read_desks_file(kal::kDesksFile, text) == 0) {
      b.add_desks(text, kal::LoginHashBudget::Clock::now(), wall_seconds());
      std::printf("login_budget(): %zu desks read from %s\n", b.desk_entries().size(), kal::kDesksFile);
    }
    return b;
  }();
  return budget;
}

// The desks into their file, with the request's other files.
void save_desks() {
  const std::string text = login_budget().desks_text(kal::LoginHashBudget::Clock::now(), wall_seconds());
  kal::JoinCommit join;
  if (kal::write_text_file(kal::kDesksFile, text) != 0)
    std::printf("save_desks(): %s could not be written, the desks are kept until the program ends\n",
                kal::kDesksFile);
}

}  // namespace

namespace {

// The user of that name; nullptr when none (or the users file was not read
// whole).
const Users* user_named(const char* user_name) {
  if (!user_name || users_login_refused() || !_pagemgr->_Users_tab) return nullptr;
  return Users_tab_get_user_name(_pagemgr->_Users_tab, user_name, VTAB_CMP_EQUAL);
}

// Whether the request came through a session that logged in as that user.
bool session_of(const Users* user, std::uint32_t session_user) { return user && session_user != 0 && session_user == user->Id; }

}  // namespace

std::string users_login_desk(const char* address, const char* user_name, std::uint32_t session_user) {
  std::string key = address ? address : "";
  // A blank: no address holds one.
  if (session_of(user_named(user_name), session_user)) key += " " + std::to_string(session_user);
  return key;
}

users_login_budget_wait users_login_budget(const char* user_name, const char* address, std::uint32_t session_user) {
  // A check that hashes nothing (no such user, or a password of an older
  // file kept as plain text) costs nothing to wait for.
  const Users* user = user_named(user_name);
  if (!user || !kal::users_passwd_is_hash(user->user_passwd.get())) return {};
  const bool own_desk = session_of(user, session_user) || login_budget().desk(user_name, address ? address : "");
  return login_budget().wait(user_name, kal::LoginHashBudget::Clock::now(), own_desk);
}

double users_thread_seconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void users_login_budget_spent(const char* user_name, const char* address, const users_login_budget_wait& how,
                              double seconds, bool right) {
  const std::string name = user_name ? user_name : "";
  std::printf("users_login_budget_spent(): a %s password of '%s' took %.3f s of hashing%s\n", right ? "right" : "wrong",
              name.c_str(), seconds, how.own_desk ? " at a desk of that name" : "");
  const auto now = kal::LoginHashBudget::Clock::now();
  login_budget().spend(name, now, seconds, how.own_desk);
  if (right) {
    login_budget().add_desk(name, address ? address : "", now);
    save_desks();
  }
}

int users_passwd_set_hash(const char* password, std::uint32_t session_user, std::string& out,
                          users_login_budget_wait* wait) {
  const Users* by = session_user != 0 && _pagemgr && _pagemgr->_Users_tab
                        ? Users_tab_get_Id(_pagemgr->_Users_tab, session_user, VTAB_CMP_EQUAL)
                        : nullptr;
  const std::string name = by && !by->user_name.is_null() ? by->user_name.c_str() : "";
  const users_login_budget_wait how = login_budget().wait(name, kal::LoginHashBudget::Clock::now(), true);
  if (wait) *wait = how;
  if (how.seconds > 0) {
    std::printf("users_passwd_set_hash(): a password set by '%s' refused without a hash, %d s to wait\n",
                name.c_str(), how.seconds);
    return 1;
  }
  const double from = users_thread_seconds();
  const int rc = kal::users_passwd_hash(password, out);
  std::printf("users_passwd_set_hash(): a password set by '%s' took %.3f s of hashing\n", name.c_str(),
              users_thread_seconds() - from);
  login_budget().spend_desk(name, kal::LoginHashBudget::Clock::now());
  return rc == 0 ? 0 : -1;
}

std::string users_passwd_set_busy_text(const users_login_budget_wait& wait) {
  return kal::msg(kal::m::password_busy, {std::to_string(wait.seconds)});
}

std::string users_login_budget_text(const std::string& user_name_html, const users_login_budget_wait& wait) {
  const std::string seconds = std::to_string(wait.seconds);
  return wait.for_all ? kal::msg(kal::m::login_busy, {seconds}) : kal::msg(kal::m::login_name_busy, {user_name_html, seconds});
}

int users_login_wait(const char* address, const char* user_name) {
  return login_throttle().wait_seconds(address ? address : "", user_name ? user_name : "",
                                       kal::LoginThrottle::Clock::now());
}

void users_login_failed(const char* address, const char* user_name) {
  login_throttle().failed(address ? address : "", user_name ? user_name : "", kal::LoginThrottle::Clock::now());
}

void users_login_succeeded(const char* address, const char* user_name) {
  login_throttle().succeeded(address ? address : "", user_name ? user_name : "");
}

std::string users_login_wait_text(const std::string& user_name_html, int seconds) {
  return kal::msg(kal::m::login_wait, {user_name_html, std::to_string(seconds)});
}

int users_login_refused() { return !_pagemgr || _pagemgr->users_damaged ? 1 : 0; }

const char* users_login_refused_text() { return kal::msg(kal::m::login_suspended); }

int users_none() {
  return _pagemgr && !_pagemgr->users_damaged && _pagemgr->_Users_tab && _pagemgr->_Users_tab->size == 0 ? 1 : 0;
}

std::string users_login_name(const char* typed) {
  const std::string_view name = typed ? typed : "";
  const std::string_view kept = vtab_kept_s(name);
  if (kept.size() == name.size()) return std::string(name);
  // A name read from an older file may still start with a blank.
  Users_tab* tab = _pagemgr ? _pagemgr->_Users_tab : nullptr;
  if (tab && Users_tab_get_user_name(tab, std::string(name).c_str(), VTAB_CMP_EQUAL)) return std::string(name);
  return std::string(kept);
}

int users_check_login(const char* user_name, const char* password, const Users** user) {
  if (user) *user = nullptr;
  if (users_login_refused()) {
    std::printf("users_check_login(): log-in refused, the users file was not read whole\n");
    return USERS_LOGIN_REFUSED;
  }
  Users_tab* tab = _pagemgr->_Users_tab;
  if (!user_name || !tab) return USERS_LOGIN_UNKNOWN_USER;
  const Users* found = Users_tab_get_user_name(tab, user_name, VTAB_CMP_EQUAL);
  if (!found) return USERS_LOGIN_UNKNOWN_USER;
  if (!kal::users_passwd_matches(found->user_passwd.get(), password)) return USERS_LOGIN_BAD_PASSWORD;
  if (!kal::users_passwd_is_hash(found->user_passwd.get())) {
    std::string hash;
    if (kal::users_passwd_hash(password, hash) == 0 && store_passwd(tab, found, hash.c_str()) == 0) {
      std::printf("users_check_login(): password of user '%s' now stored as a hash\n", user_name);
      pagemgr_save_Users(_pagemgr);
    } else {
      std::printf("users_check_login(): password of user '%s' could not be hashed, kept as it was\n", user_name);
    }
  }
  if (user) *user = found;
  return USERS_LOGIN_OK;
}

int users_set_password(std::uint32_t id, const char* password) {
  if (!_pagemgr || !_pagemgr->_Users_tab) return -1;
  Users_tab* tab = _pagemgr->_Users_tab;
  const Users* user = Users_tab_get_Id(tab, id, VTAB_CMP_EQUAL);
  if (!user) return -1;
  std::string hash;
  if (kal::users_passwd_hash(password, hash) != 0) return -2;
  return store_passwd(tab, user, hash.c_str()) == 0 ? 0 : -2;
}

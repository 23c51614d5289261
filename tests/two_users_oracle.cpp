// The workshop's server, and the table files held to the rules.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/msgs.hpp"
#include "tests/two_users.hpp"

namespace two_users {

namespace fs = std::filesystem;

// Builds the shop from tables_, the member initialised just before it, and not from the
// constructor argument.
Workshop::Workshop(const kal::shop::Tables& tables)
    : tables_(tables), shop_(std::make_unique<kal::shop::Shop>(tables_)) {}

// Gives a server that is already running a fresh Shop built from the same tables instead of
// reusing it. It then clears the file marks and logs both users in. It returns false if the start
// or either login fails.
bool Workshop::start() {
  if (shop_->server().running()) shop_ = std::make_unique<kal::shop::Shop>(tables_);
  // With the marks empty, the next touched() reports a change whenever any watched file can be
  // stat'ed.
  marks_.clear();
  if (!shop_->start()) return false;
  return renew_a() && renew_b();
}

// Keeps the old login codes. If the restarted server no longer accepts them, reach() renews them
// when a road fails.
bool Workshop::restart() {
  shop_->server().kill();
  marks_.clear();
  return shop_->server().restart();
}

bool Workshop::renew_a() {
  // An empty code means the login failed. That is what start() and reach() test through the return
  // value.
  code_a_ = kal::tabs::log_in(shop_->server(), "szef", "tajne");
  return !code_a_.empty();
}

bool Workshop::renew_b() {
  code_b_ = kal::tabs::log_in(shop_->server(), "ewa", "tajne");
  return !code_b_.empty();
}

// Tries the road once with the user's current tab. If that fails, it logs that user in again and
// retries once. The tab is fetched again after renewal so that it carries the new code. It returns
// false if the renewal fails or the second try fails.
bool reach(Workshop& w, bool a, Tab& t, const Road& road, std::string* lost) {
  t = a ? w.a() : w.b();
  if (travel(t, road, lost)) return true;
  if (!(a ? w.renew_a() : w.renew_b())) return false;
  t = a ? w.a() : w.b();
  return travel(t, road, lost);
}

// For example, salt 7 gives kPasswordMark followed by "7", the shape kept_passwords() searches
// for.
std::string typed_password(int salt) { return kPasswordMark + std::to_string(salt); }

// Reports every distinct mark-plus-digits string found in each regular file under the install
// directory, and in the console log when console is set. Each hit is reported as "<relative path>
// holds '<string>'".
Lines kept_passwords(const kal::e2e::Server& srv, bool console) {
  Lines out;
  const auto look = [&](const std::string& name, const std::string& bytes) {
    std::set<std::string> found;
    // Searching again from at + 1 finds overlapping hits. The set reports a string that occurs
    // many times in one source only once.
    for (std::size_t at = bytes.find(kPasswordMark); at != std::string::npos; at = bytes.find(kPasswordMark, at + 1)) {
      std::size_t end = at + std::strlen(kPasswordMark);
      while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
      found.insert(bytes.substr(at, end - at));
    }
    for (const std::string& p : found) out.push_back(name + " holds '" + p + "'");
  };
  std::error_code ec;
  const fs::path root = srv.install_dir();
  // Any filesystem error ends the walk quietly instead of throwing, so later files go unchecked.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) look(fs::relative(it->path(), root, ec).string(), kal::pages::read_file(it->path().string()));
  if (console) look("the program's console output", srv.log());
  return out;
}

// Fingerprints the settings file and each entry of "dat" by size, inode and nanosecond mtime. It
// compares the result with the previous call and stores it. The inode catches a file replaced by
// another of equal size and time. A file that fails stat is left out, so one that vanished since
// the last call counts as a change.
bool Workshop::touched() {
  std::map<std::string, std::string> now;
  std::error_code ec;
  std::vector<fs::path> files = {shop_->server().file("ustawienia.txt")};
  // If "dat" cannot be opened, the iterator is the end one and only the settings file is watched.
  for (const auto& e : fs::directory_iterator(shop_->server().file("dat"), ec)) files.push_back(e.path());
  for (const fs::path& f : files) {
    struct stat st {};
    if (::stat(f.c_str(), &st) != 0) continue;
    now[f.filename().string()] = std::to_string(st.st_size) + "." + std::to_string(st.st_ino) + "." +
                                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  const bool changed = now != marks_;
  marks_ = std::move(now);
  return changed;
}

// Each settings line is split at its first space: "a b c" gives key "a" and value "b c". Lines
// with no space are skipped, and a repeated key keeps its last value.
Snapshot Workshop::snapshot() const {
  // The settings file is a table too: "ustawienia[key].value".
  Snapshot s = shop_->snapshot();
  auto& settings = s["ustawienia"];
  std::istringstream in(kal::pages::read_file(shop_->server().file("ustawienia.txt")));
  std::string line;
  while (std::getline(in, line)) {
    // Strips a trailing carriage return so that files with CRLF line endings give the same values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t space = line.find(' ');
    if (space != std::string::npos) settings[line.substr(0, space)]["value"] = line.substr(space + 1);
  }
  return s;
}

Lines changes(const Snapshot& before, const Snapshot& after) { return kal::tabs::diff(before, after); }

// Reads the diff lines "T[k] added", "T[k] removed" and "T[k].f: 'x' -> 'y'". A line of any other
// shape keeps table and key if brackets were found, with all flags and fields left empty.
Change parse(const std::string& line) {
  Change c;
  const std::size_t open = line.find('['), close = line.find(']');
  if (open == std::string::npos || close == std::string::npos) return c;
  c.table = line.substr(0, open);
  c.key = line.substr(open + 1, close - open - 1);
  const std::string rest = line.substr(close + 1);
  if (rest == " added") {
    c.added = true;
  } else if (rest == " removed") {
    c.removed = true;
  } else if (rest.size() > 1 && rest[0] == '.') {
    const std::size_t colon = rest.find(": '");
    // rfind is used so that the old value may itself contain the arrow text; the last arrow is the
    // separator.
    const std::size_t arrow = rest.rfind("' -> '");
    if (colon == std::string::npos || arrow == std::string::npos || arrow < colon) return c;
    c.field = rest.substr(1, colon - 1);
    c.from = rest.substr(colon + 3, arrow - colon - 3);
    // Drops the closing quote. For rest ".f: 'x' -> 'y'" (size 14), colon is 2 and arrow is 6,
    // giving field "f", from "x" and to = substr(12, 1) = "y".
    c.to = rest.substr(arrow + 6, rest.size() - arrow - 7);
  }
  return c;
}

namespace {

// The table of a field or parameter "<table>_Id" ("NaprawyNew_Naprawy_Id",
// "Towary_transakcje_Id.3"): the longest table name it ends with.
std::string table_of(std::string name, const Snapshot& tables) {
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  const std::string id = "_Id";
  // A name that is only "_Id", or does not end in it, names no table.
  if (name.size() <= id.size() || name.compare(name.size() - id.size(), id.size(), id) != 0) return "";
  const std::string head = name.substr(0, name.size() - id.size());
  std::string best;
  for (const auto& [table, _] : tables) {
    if (head.size() < table.size() || head.compare(head.size() - table.size(), table.size(), table) != 0) continue;
    const std::size_t at = head.size() - table.size();
    // A table must start the head or follow '_' or '.', so "XNaprawy_Id" does not match "Naprawy".
    // For "NaprawyNew_Naprawy_Id" the match is "Naprawy" at offset 11, after '_'.
    if (at != 0 && head[at - 1] != '_' && head[at - 1] != '.') continue;
    if (table.size() > best.size()) best = table;
  }
  return best;
}

// Built once, on first use. Only the keys matter: each table listed by MGS_TABLES through its
// first macro gets an empty entry, the other kind expands to nothing, and "Users" is added by
// hand.
const Snapshot& table_names() {
  static const Snapshot names = [] {
    Snapshot s;
#define KAL_TWO_USERS_NAME(T) s[#T];
#define KAL_TWO_USERS_NONE(T)
    MGS_TABLES(KAL_TWO_USERS_NAME, KAL_TWO_USERS_NONE)
#undef KAL_TWO_USERS_NAME
#undef KAL_TWO_USERS_NONE
    s["Users"];
    return s;
  }();
  return names;
}

// Accepts a non-empty run of digits other than the single string "0", as a record key would be.
bool positive(const std::string& v) { return !v.empty() && v != "0" && std::all_of(v.begin(), v.end(), ::isdigit); }

}  // namespace

std::string named_table(const std::string& name) { return table_of(name, table_names()); }

// Tries the "<table>_Id" form first. Otherwise it takes the rightmost "Id_" that starts the name
// or follows '_', and cuts the rest at "__": "x_Id_Towary__2" gives "Towary". The first such
// candidate decides the result. If it is not a known table the answer is empty, and no earlier
// "Id_" is tried.
std::string referenced_table(const std::string& name) {
  const std::string own = named_table(name);
  if (!own.empty()) return own;
  std::string rest = name.substr(0, name.find('.'));
  for (std::size_t at = rest.rfind("Id_"); at != std::string::npos; at = at == 0 ? std::string::npos : rest.rfind("Id_", at - 1)) {
    if (at != 0 && rest[at - 1] != '_') continue;
    std::string table = rest.substr(at + 3);
    table = table.substr(0, table.find("__"));
    return table_names().count(table) ? table : "";
  }
  return "";
}

// Collects (table, key) pairs that a step names. For a link these come from the query string of
// its address. For a press they come from the hidden controls of the pressed button's form. For
// example "?Towary_Id=5&x=1" gives {("Towary", "5")}. Values are taken as written, without URL
// decoding.
std::set<std::pair<std::string, std::string>> named_records(const std::string& page, const Step& s) {
  std::set<std::pair<std::string, std::string>> out;
  auto add = [&](const std::string& name, const std::string& value) {
    const std::string table = table_of(name, table_names());
    if (!table.empty() && positive(value)) out.insert({table, value});
  };
  if (!s.press) {
    const std::size_t q = s.where.find('?');
    if (q != std::string::npos) {
      std::string query = s.where.substr(q + 1);
      std::size_t at = 0;
      // Using <= also visits an empty last parameter. The loop ends once at passes the end.
      while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string p = query.substr(at, end - at);
        const std::size_t eq = p.find('=');
        if (eq != std::string::npos) add(p.substr(0, eq), p.substr(eq + 1));
        at = end + 1;
      }
    }
    return out;
  }
  const std::vector<kal::tabs::Form> all = kal::tabs::forms(page);
  const Pressed p = find_button(all, s);
  if (!p.form) return out;
  for (const kal::tabs::Control& c : p.form->controls)
    if (c.type == "hidden") add(c.name, c.value);
  return out;
}

// True if the diff removes the record, or turns on bit 1 of its flags. For example '2' -> '3'
// counts, while '3' -> '1' does not. A non-numeric value reads as 0.
bool leaves(const Lines& diff, const std::string& table, const std::string& key) {
  for (const std::string& l : diff) {
    const Change c = parse(l);
    if (c.table != table || c.key != key) continue;
    if (c.removed) return true;
    if (c.field == "flags" && (std::atoi(c.to.c_str()) & 1) && !(std::atoi(c.from.c_str()) & 1)) return true;
  }
  return false;
}

namespace {

// The pointer stays valid only while the snapshot lives and is not changed. It is null when the
// table, key or field is absent.
const std::string* field_of(const Snapshot& s, const std::string& table, const std::string& key,
                            const std::string& field) {
  const auto t = s.find(table);
  if (t == s.end()) return nullptr;
  const auto r = t->second.find(key);
  if (r == t->second.end()) return nullptr;
  const auto f = r->second.find(field);
  return f == r->second.end() ? nullptr : &f->second;
}

bool has_record(const Snapshot& s, const std::string& table, const std::string& key) {
  const auto t = s.find(table);
  return t != s.end() && t->second.count(key) > 0;
}

// Whether the record of the key in now is the one before had there: it
// holds the same values in at least as many of its fields (those filled in
// either) as it holds others.  A table that gives a freed key to its next
// record (a planned repair accepted frees its number) gives it to a record
// of other values.
bool same_record(const Snapshot& before, const Snapshot& now, const std::string& table, const std::string& key) {
  // at() throws if the table or key is missing from either snapshot. undone() calls this only
  // after has_record() holds for both.
  const auto& was = before.at(table).at(key);
  const auto& is = now.at(table).at(key);
  // A field that is missing, empty or "0" counts as unfilled. Fields unfilled on both sides are
  // not counted.
  auto blank = [](const std::string* v) { return !v || v->empty() || *v == "0"; };
  int same = 0, other = 0;
  auto count = [&](const std::string& name) {
    const auto a = was.find(name), b = is.find(name);
    const std::string* x = a == was.end() ? nullptr : &a->second;
    const std::string* y = b == is.end() ? nullptr : &b->second;
    if (blank(x) && blank(y)) return;
    if (x && y && *x == *y) ++same;
    else ++other;
  };
  // Each field name is counted once. Fields of the old record are counted first, then those only
  // the new record has. For example, {a:1, b:2, c:0} against {a:1, b:3} gives same 1 and other 1,
  // and a tie counts as the same record.
  for (const auto& [name, value] : was) count(name);
  for (const auto& [name, value] : is)
    if (!was.count(name)) count(name);
  return same >= other;
}

}  // namespace

// Lists the colleague's changes that now no longer hold. An added record may be missing. A removed
// record may be present again, unless its key went to a record of other values. A changed field
// may hold its before value again, and not the value the colleague set.
Lines undone(const Lines& colleague, const Snapshot& before, const Snapshot& now) {
  // The keys that records of other values took: the records kept under the
  // same key in other tables (a repair's extension and annual inspection)
  // are of those records too.
  std::set<std::string> taken_again;
  for (const std::string& l : colleague) {
    const Change c = parse(l);
    if (c.removed && has_record(now, c.table, c.key) && has_record(before, c.table, c.key) &&
        !same_record(before, now, c.table, c.key))
      taken_again.insert(c.key);
  }
  Lines out;
  for (const std::string& l : colleague) {
    const Change c = parse(l);
    // Each check appends its own line, so one diff line can yield more than one report.
    if (c.added && !has_record(now, c.table, c.key)) out.push_back(l + ", but it is gone");
    if (c.removed && has_record(now, c.table, c.key) && !taken_again.count(c.key))
      out.push_back(l + ", but it is back");
    if (c.field.empty()) continue;
    const std::string* was = field_of(before, c.table, c.key, c.field);
    const std::string* is = field_of(now, c.table, c.key, c.field);
    if (was && is && *is == *was && *is != c.to) out.push_back(l + ", but it is '" + *is + "' again");
  }
  return out;
}

// Finds records that exist in now but not in before. If a field change in the effect left its own
// key's field as it was, and its table gained exactly one record, the line is rewritten onto that
// record. For example "T[4].f: 'a' -> 'b'" with one new T[9] gives "T[9].f: 'a' -> 'b'". All other
// lines pass through unchanged.
Lines on_made(const Lines& effect, const Snapshot& before, const Snapshot& now) {
  std::map<std::string, std::vector<std::string>> made;
  for (const auto& [table, records] : now) {
    const auto old = before.find(table);
    for (const auto& [key, fields] : records)
      if (old == before.end() || !old->second.count(key)) made[table].push_back(key);
  }
  Lines out;
  for (const std::string& l : effect) {
    const Change c = parse(l);
    const auto m = made.find(c.table);
    const std::string* was = field_of(before, c.table, c.key, c.field);
    const std::string* is = field_of(now, c.table, c.key, c.field);
    // A field absent in either snapshot counts as touched and keeps its line.
    const bool touched = !was || !is || *was != *is;
    if (c.field.empty() || touched || m == made.end() || m->second.size() != 1) {
      out.push_back(l);
      continue;
    }
    out.push_back(c.table + "[" + m->second[0] + "]." + c.field + ": '" + c.from + "' -> '" + c.to + "'");
  }
  return out;
}

// First gathers the new records whose field, as named in an effect line, stores the typed value
// according to stores(). Then it reports each effect field change whose key still holds its before
// value. A change is not reported if a gathered record of the same table holds a different value
// in that field.
Lines not_stored(const Lines& effect, const Snapshot& before, const Snapshot& now, const std::string& typed,
                 const std::string& type) {
  // The records made since that hold the typed value in a field the
  // effect changes: the save's own.
  std::set<std::pair<std::string, std::string>> own;
  for (const std::string& l : effect) {
    const Change c = parse(l);
    const auto t = now.find(c.table);
    if (c.field.empty() || t == now.end()) continue;
    const auto old = before.find(c.table);
    for (const auto& [key, fields] : t->second) {
      if (old != before.end() && old->second.count(key)) continue;
      const auto v = fields.find(c.field);
      if (v != fields.end() && stores(typed, type, v->second)) own.insert({c.table, key});
    }
  }
  Lines out;
  for (const std::string& l : effect) {
    const Change c = parse(l);
    if (c.field.empty()) continue;
    const std::string* was = field_of(before, c.table, c.key, c.field);
    const std::string* is = field_of(now, c.table, c.key, c.field);
    // A field whose value changed, or that is missing, is taken as stored and is not reported.
    if (!was || !is || *is != *was) continue;
    bool in_its_own = false;
    for (const auto& [table, key] : own) {
      const std::string* there = table == c.table ? field_of(now, table, key, c.field) : nullptr;
      in_its_own = in_its_own || (there && *there != *was);
    }
    if (!in_its_own)
      out.push_back(c.table + "[" + c.key + "]." + c.field + " stays '" + *is + "' (typed: '" + typed + "')");
  }
  return out;
}

bool red(const Tab& t) { return t.refused(); }

// Joins with " | " the text after each big red font marker, up to "</FONT>". The text is cut at
// 300 characters, or at 200 when no closing tag follows. Everything from '<' to '>' is dropped, so
// "Error <B>x</B>" reads "Error x".
std::string said_in_red(const Tab& t) {
  const std::string mark = "<BIG><FONT COLOR=\"RED\">";
  std::string out;
  for (std::size_t at = t.page().find(mark); at != std::string::npos; at = t.page().find(mark, at + 1)) {
    const std::size_t from = at + mark.size();
    const std::size_t to = t.page().find("</FONT>", from);
    std::string text = t.page().substr(from, to == std::string::npos ? 200 : std::min<std::size_t>(to - from, 300));
    std::string plain;
    bool tag = false;
    for (char c : text) {
      if (c == '<') tag = true;
      if (!tag) plain += c;
      if (c == '>') tag = false;
    }
    out += (out.empty() ? "" : " | ") + plain;
  }
  return out;
}

bool told_repeated(const Tab& t) { return t.shows(kal::msg_of(0, kal::m::form_repeated)); }

// A response starting with "%PDF" is not a page, so all three flags stay false. "Corrected" needs
// both a note and the word "poprawiono" on the page.
Said said_of(const Tab& t) {
  Said s;
  const bool page = t.page().rfind("%PDF", 0) != 0;
  s.red = page && red(t);
  s.repeated = page && told_repeated(t);
  s.corrected = page && t.noted() && t.shows("poprawiono");
  return s;
}

// Lists the flags in a fixed order, corrected, repeated and then red: red together with repeated
// gives "sent already, in red".
std::string said_text(const Said& s) {
  std::string out;
  const auto add = [&](const char* what) { out += (out.empty() ? "" : ", ") + std::string(what); };
  if (s.corrected) add("\"poprawiono\"");
  if (s.repeated) add("sent already");
  if (s.red) add("in red");
  return out.empty() ? "nothing" : out;
}

// A non-empty value, or a checkbox, is compared by stores(). An emptied value may be stored as
// nothing. Otherwise the stored text must parse wholly as a number that is 0. For a date, a time
// within two days (172800 s) of now is also accepted. So "abc" fails, and a date stored an hour
// ago passes.
bool holds_typed(const std::string& typed, const std::string& type, const std::string& stored) {
  if (!typed.empty() || type == "checkbox") return stores(typed, type, stored);
  if (stored.empty()) return true;
  // A number emptied is zero; a date emptied is none, or the day it was
  // stored (a date left empty is today's).
  char* end = nullptr;
  const double v = std::strtod(stored.c_str(), &end);
  if (end == stored.c_str() || *end != '\0') return false;
  return v == 0 || (type == "date" && std::abs(v - static_cast<double>(std::time(nullptr))) < 2 * 86400);
}

// Compares what the page said with what the tables show. It first gathers each varied value that
// was not stored as typed, then notes every contradiction.
Lines judge_press(const Said& said, bool correction, const Lines& diff, const Snapshot& after,
                  const std::vector<Typed>& varied) {
  Lines lost;
  for (const Typed& t : varied) {
    const std::string stored = kal::tabs::field(after, t.table, t.key, t.field);
    if (!holds_typed(t.value, t.type, stored))
      lost.push_back(t.table + "[" + t.key + "]." + t.field + " is '" + stored + "', " + t.control + " " +
                     (t.value.empty() ? std::string(t.type == "checkbox" ? "unticked" : "emptied")
                                      : "typed '" + t.value + "'"));
  }
  Lines out;
  if (said.repeated && !diff.empty())
    out.push_back("the page says the form was sent already (nothing done a second time), yet the press changed the "
                  "tables");
  // Red beside "poprawiono" names another part of the press that was not
  // done (a line that cannot go): what was typed is stored.
  const bool partly = said.red && said.corrected && lost.empty();
  if (said.red && !partly && !diff.empty())
    out.push_back("the page says in red that nothing of the press was stored, yet the press changed the tables");
  if (said.corrected && !said.red && !lost.empty())
    out.push_back("the page says \"poprawiono\", yet not everything typed was stored");
  if (correction && said.repeated)
    out.push_back("a correction (a value changed after Back) was told the form was sent already");
  else if (correction && !said.corrected && !said.red)
    out.push_back("a correction (a value changed after Back) said nothing: neither \"poprawiono\" nor in red");
  // The lost values are listed only beneath a contradiction already found, and never when the page
  // was red, since red explains them.
  if (!out.empty() && !said.red)
    for (const std::string& l : lost) out.push_back("  not stored: " + l);
  return out;
}

// Builds a multi-line report. It holds the variant and page, the link or button with its road, the
// finding, and any table changes. It closes with a summary of what the page said in red.
std::string finding(const Found& f, const std::string& variant, const std::string& what, const Lines& diff,
                    const Tab* page) {
  std::string text = "FINDING [" + variant + "] " + f.page + "\n  " + (f.link ? "link: " : "button: ") +
                     f.step.text() + "\n  road: " + road_text(f.road) + "\n  " + what;
  if (!diff.empty()) {
    text += "\n  table files:";
    for (const std::string& l : diff) text += "\n    " + l;
  }
  if (page)
    text += std::string("\n  page: ") + (red(*page) ? "in red: " + said_in_red(*page) : "nothing in red") +
            (told_repeated(*page) ? "; told it was sent already" : "");
  // Read once, on the first call. Setting or clearing the variable later in the run has no effect.
  static const bool pages = std::getenv("KAL_TWO_USERS_PAGES") != nullptr;
  if (page && pages) text += "\n  the page:\n" + page->body();
  return text;
}

}  // namespace two_users

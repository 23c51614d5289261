// The walk through every page reachable from the menu, and the roads back to
// each page it found.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/two_users.hpp"

namespace two_users {

namespace fs = std::filesystem;
using kal::tabs::Control;
using kal::tabs::Form;

std::string digits_hashed(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
      out += s[i];
      continue;
    }
    out += '#';
    while (i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) ++i;
  }
  return out;
}

namespace {

// How far the walk goes: the pages it walks through, the links from its
// first page, the times a link of one shape is followed (the rows of a
// list), the rounds in which what a colleague's drift refused is tried
// again on fresh tables.
constexpr int kMaxPages = 400;
constexpr int kMaxDepth = 8;
constexpr int kLinksOfAShape = 12;
constexpr int kRetryRounds = 10;
// Pages of a kind already walked (the same fields, buttons and links, with
// other captions: a list sorted or filtered otherwise) are walked while their
// heading was walked fewer times than this; a repair's heading names its
// state, so that a repair of every state is walked.
constexpr int kPagesOfAHeading = 2;

bool is_button(const Control& c) { return c.type == "submit" || c.type == "image"; }

// The press of button c of form f; nth counts the buttons of the same
// address, name and caption met before it on the page.
Step press_of(const Form& f, const Control& c, std::map<std::string, int>& nth) {
  Step s;
  s.press = true;
  s.where = link_key(c.formaction.empty() ? f.action : c.formaction);
  s.name = c.name, s.caption = c.value;
  s.nth = nth[s.where + "\n" + s.name + "\n" + s.caption]++;
  return s;
}

// The parameters of an address, in their order.
std::vector<std::pair<std::string, std::string>> parameters(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t at = 0;
  while (at <= query.size()) {
    std::size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string p = query.substr(at, end - at);
    if (!p.empty()) {
      const std::size_t eq = p.find('=');
      out.emplace_back(p.substr(0, eq), eq == std::string::npos ? "" : p.substr(eq + 1));
    }
    at = end + 1;
  }
  return out;
}

// What belongs to a session or to one rendering of a page, not to what a
// link is: the session code, the keys of the session's records and pages.
bool of_the_session(const std::string& name) {
  return name == "sess_code" || name == "s" || name == "form_shown" || name.rfind("fk_", 0) == 0;
}

// A parameter's value as the program reads it: "%xx" escapes and "+"
// decoded.
std::string url_decoded(const std::string& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '%' && i + 2 < v.size() && std::isxdigit(static_cast<unsigned char>(v[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(v[i + 2]))) {
      out += static_cast<char>(std::strtol(v.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += v[i] == '+' ? ' ' : v[i];
    }
  }
  return out;
}

// A link's shape: its key with every number in the values of its
// parameters a '#' (the rows of a list are links of one shape).
std::string shape_of_key(const std::string& key) {
  const std::size_t q = key.find('?');
  if (q == std::string::npos) return digits_hashed(key);
  std::string out = digits_hashed(key.substr(0, q + 1));
  for (const auto& [k, v] : parameters(key.substr(q + 1))) out += k + "=" + digits_hashed(v) + "&";
  return out;
}

// The page's links a user can follow within the program: none that leaves
// it, logs out or stops the server, none that runs a script.
bool walkable(const std::string& href) {
  if (href.empty() || href[0] == '#') return false;
  const std::string low = kal::tabs::lower(href);
  if (low.rfind("javascript:", 0) == 0 || low.rfind("mailto:", 0) == 0) return false;
  if (low.find("//") != std::string::npos || low.find(':') < low.find('?')) return false;  // another site
  // The log-out ends the session the walk works in; /stop ends the server.
  if (low.rfind("wyloguj", 0) == 0 || low.rfind("/wyloguj", 0) == 0 || low.rfind("stop", 0) == 0 ||
      low.rfind("/stop", 0) == 0 || low.rfind("login.htm", 0) == 0 || low.rfind("/login.htm", 0) == 0)
    return false;
  // Style sheets, scripts, pictures and help files change nothing.
  const std::string path = low.substr(0, low.find('?'));
  for (const char* ext : {".css", ".js", ".png", ".gif", ".jpg", ".ico", ".svg"})
    if (path.size() > std::strlen(ext) && path.compare(path.size() - std::strlen(ext), std::strlen(ext), ext) == 0)
      return false;
  return true;
}

bool is_pdf(const Tab& t) { return t.page().rfind("%PDF", 0) == 0; }

// The page's text without the head and the menu; the menu's links are the
// first page's alone.
std::string body_of(const std::string& page) {
  const std::size_t at = page.find("</nav>");
  return at == std::string::npos ? page : page.substr(at + 6);
}

// What a page is called: its title cell or first heading, else its address.
std::string heading(const std::string& page) {
  static const std::regex title("CLASS=\"?pagetitle\"?[^>]*>([\\s\\S]*?)</t[dh]>|<h[1-4][^>]*>([\\s\\S]*?)</h[1-4]>",
                                std::regex::icase);
  const std::string body = body_of(page);
  std::smatch m;
  if (!std::regex_search(body, m, title)) return "";
  std::string text = std::regex_replace(std::string(m[1].matched ? m[1] : m[2]), std::regex("<[^>]*>"), " ");
  text = std::regex_replace(kal::pages::html_unescape(text), std::regex("\\s+"), " ");
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text.substr(0, 80);
}

// A page's shape: its forms' fields and buttons and its links' shapes,
// whatever address showed it.  Two repairs in one state are pages of one
// shape; a repair in another state, with other buttons, is another.  Its
// kind leaves the buttons' captions out: a repair in any state.
struct Shape {
  std::string fine, kind;
};

Shape page_shape(const std::string& page) {
  std::set<std::string> fine, kind;
  for (const Form& f : kal::tabs::forms(page)) {
    const std::string action = shape_of_key(link_key(f.action));
    for (const Control& c : f.controls) {
      if (c.type == "hidden") continue;
      const std::string part = action + "|" + c.type + "|" + digits_hashed(c.name);
      kind.insert(part);
      fine.insert(is_button(c) ? part + "=" + digits_hashed(c.value) : part);
    }
  }
  for (const kal::tabs::Link& l : kal::tabs::links(body_of(page)))
    if (walkable(l.href)) kind.insert("a|" + shape_of_key(link_key(l.href)));
  Shape s;
  for (const std::string& p : kind) s.kind += p + "\n";
  s.fine = s.kind;
  for (const std::string& p : fine) s.fine += p + "\n";
  return s;
}

// --- the walk's own text file ------------------------------------------------------------------

std::string esc(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c <= ' ' || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out.empty() ? "%" : out;
}

std::string unesc(const std::string& s) {
  if (s == "%") return "";
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string t;
  while (in >> t) out.push_back(unesc(t));
  return out;
}

std::string step_line(const char* tag, const Step& s) {
  std::string l = std::string(tag) + " " + (s.press ? "1" : "0") + " " + esc(s.where) + " " + esc(s.name) + " " +
                  esc(s.caption) + " " + std::to_string(s.nth) + " " + std::to_string(s.typed.size());
  for (const auto& [k, v] : s.typed) l += " " + esc(k) + " " + esc(v);
  return l;
}

Step step_of(const std::vector<std::string>& t) {
  Step s;
  s.press = t.at(1) == "1";
  s.where = t.at(2), s.name = t.at(3), s.caption = t.at(4), s.nth = std::atoi(t.at(5).c_str());
  const int typed = std::atoi(t.at(6).c_str());
  for (int i = 0; i < typed; ++i) s.typed.emplace_back(t.at(7 + 2 * i), t.at(8 + 2 * i));
  return s;
}

void write_walk(std::ostream& out, const Walk& w) {
  out << "counts " << w.pages << " " << w.requests << "\n";
  auto found = [&](const char* kind, const Found& f) {
    out << "found " << kind << " " << (f.link ? 1 : 0) << " " << esc(f.page) << "\n";
    for (const Step& s : f.road) out << step_line("road", s) << "\n";
    out << step_line("act", f.step) << "\n";
    for (const std::string& l : f.alone) out << "alone " << esc(l) << "\n";
    for (const Field& fd : f.fields) {
      out << "field " << esc(fd.name) << " " << esc(fd.type) << "\n";
      for (const std::string& l : fd.effect) out << "effect " << esc(l) << "\n";
    }
    for (const std::string& u : f.unchosen) out << "unchosen " << esc(u) << "\n";
    for (const std::string& l : f.wrote_shown) out << "wrote " << esc(l) << "\n";
  };
  for (const std::string& l : w.passwords_kept) out << "password " << esc(l) << "\n";
  for (const Found& f : w.actions) found("action", f);
  for (const Found& f : w.saves) found("save", f);
  for (const Found& f : w.row_buttons) found("rows", f);
  for (const Unstamped& u : w.unstamped) {
    found("unstamped", u.at);
    out << "names " << esc(u.record) << " " << esc(u.by) << " " << esc(u.how) << "\n";
  }
  for (const std::string& s : w.skipped) out << "skipped " << esc(s) << "\n";
  out << "end\n";
}

bool read_walk(std::istream& in, Walk& w) {
  std::string line;
  Found* f = nullptr;
  bool ended = false;
  while (std::getline(in, line)) {
    const std::vector<std::string> t = tokens(line);
    if (t.empty()) continue;
    if (t[0] == "counts" && t.size() == 3) {
      w.pages = std::atoi(t[1].c_str()), w.requests = std::atoi(t[2].c_str());
    } else if (t[0] == "found" && t.size() == 4) {
      if (t[1] == "unstamped") {
        w.unstamped.emplace_back();
        f = &w.unstamped.back().at;
      } else {
        auto& list = t[1] == "action" ? w.actions : t[1] == "rows" ? w.row_buttons : w.saves;
        list.emplace_back();
        f = &list.back();
      }
      f->link = t[2] == "1", f->page = t[3];
    } else if (f && t[0] == "unchosen" && t.size() == 2) {
      f->unchosen.push_back(t[1]);
    } else if (f && t[0] == "wrote" && t.size() == 2) {
      f->wrote_shown.push_back(t[1]);
    } else if (t[0] == "names" && t.size() == 4 && !w.unstamped.empty()) {
      w.unstamped.back().record = t[1], w.unstamped.back().by = t[2], w.unstamped.back().how = t[3];
    } else if (f && t[0] == "road") {
      f->road.push_back(step_of(t));
    } else if (f && t[0] == "act") {
      f->step = step_of(t);
    } else if (f && t[0] == "alone" && t.size() == 2) {
      f->alone.push_back(t[1]);
    } else if (f && t[0] == "field" && t.size() == 3) {
      f->fields.push_back({t[1], t[2], {}});
    } else if (f && t[0] == "effect" && t.size() == 2 && !f->fields.empty()) {
      f->fields.back().effect.push_back(t[1]);
    } else if (t[0] == "password" && t.size() == 2) {
      w.passwords_kept.push_back(t[1]);
    } else if (t[0] == "skipped" && t.size() == 2) {
      w.skipped.push_back(t[1]);
    } else if (t[0] == "end") {
      ended = true;
    } else {
      return false;
    }
  }
  return ended;
}

// --- the walk ----------------------------------------------------------------------------------

// A page the walk reached: the road to it and a tab that shows it.
struct Node {
  int id = 0;
  Road road;
  Tab tab;
  int depth = 0;
  std::string kind;  // Shape::kind
};

// Whether the page is the log-in (the walk's session is gone).
bool log_in_page(const Tab& t) {
  for (const Form& f : kal::tabs::forms(t.page()))
    if (f.action.find("login") != std::string::npos && f.field("user_pass")) return true;
  return false;
}

// How well a control's name names the field of a change line: 3 for
// "..._<table>_<field>", 2 for the record's key ("ukryj_faktury" names the
// setting) or a row's box named by its table and the record's key
// ("Towary_check_4" marks "Towary[4]"), 1 for "..._<field>", else 0.
int name_score(const std::string& control, const Change& ch) {
  const std::string bare = control.substr(0, control.find('.'));
  const auto ends = [&](const std::string& tail) {
    return bare == tail ||
           (bare.size() > tail.size() && bare.compare(bare.size() - tail.size(), tail.size(), tail) == 0 &&
            (bare[bare.size() - tail.size() - 1] == '_' || bare[bare.size() - tail.size() - 1] == '.'));
  };
  if (ends(ch.table + "_" + ch.field)) return 3;
  if (bare == ch.key) return 2;
  if (bare.rfind(ch.table + "_", 0) == 0 && bare.size() > ch.table.size() + ch.key.size() + 1 && ends(ch.key))
    return 2;
  return ends(ch.field) ? 1 : 0;
}

class Walker {
 public:
  Walk run() {
    if (!w_.start()) {
      ADD_FAILURE() << "the workshop did not start:\n" << w_.log();
      return out_;
    }
    fresh_session();
    Tab start = a_;
    home(start);
    ++out_.requests;
    consider(start, {}, 0, false);
    for (int round = 0;; ++round) {
      drain();
      if (retry_.empty() || round >= kRetryRounds) break;
      retry_round();
    }
    for (const auto& [node, step] : retry_)
      out_.skipped.push_back(road_text(node.road) + " > " + step.text() + ": refused in every round of the walk");
    // What a new record's form needs first (a pick), and its drafts with a
    // line, tried last on pages of their own.
    for (std::size_t i = 0; i < picks_wanted_.size(); ++i)
      pick_first(picks_wanted_[i].n, picks_wanted_[i].s, picks_wanted_[i].typed);
    for (std::size_t i = 0; i < lines_wanted_.size(); ++i) find_a_line(lines_wanted_[i].first, lines_wanted_[i].second);
    passwords_after("when the walk ended", true);
    for (auto& [key, save] : saves_) out_.saves.push_back(save);
    return out_;
  }

 private:
  void fresh_session() {
    a_ = w_.a();
    last_ = w_.snapshot();
    w_.touched();
  }

  // What the tables show now against what they showed after the last look.
  Lines look() {
    if (!w_.touched()) return {};
    Snapshot now = w_.snapshot();
    Lines d = changes(last_, now);
    last_ = std::move(now);
    return d;
  }

  // A page reached: walked later when it is of a shape not seen yet.  A
  // page a button that acted led to is not walked (a repair in the state a
  // button gave it is reached from the list, where every state is): a road
  // presses no button that acts, so that it leads to the same page on
  // fresh tables.
  // Whether the page is new.
  bool consider(const Tab& t, Road road, int depth, bool acting) {
    // A link that changed something (opening a card sums its costs,
    // "Zaplanuj" makes a planned repair) leads to a page that is walked:
    // followed again, it leads there again.
    if (acting && !road.empty() && !road.back().press) acting = false;
    if (t.status() != 200 || is_pdf(t) || depth > kMaxDepth) return false;
    if (log_in_page(t)) {
      out_.skipped.push_back(road_text(road) + ": the log-in page (the session ended)");
      return false;
    }
    const Shape s = page_shape(t.page());
    const bool new_kind = kinds_.insert(s.kind).second;
    if (!shapes_.insert(s.fine).second) return false;
    if (acting) {
      if (new_kind) out_.skipped.push_back(road_text(road) + ": a page of its own kind, reached only by an action");
      return false;
    }
    if (!new_kind && ++headings_[shape_of_key(heading(t.page()))] > kPagesOfAHeading) return false;
    queue_.push_back({next_id_++, std::move(road), t, depth, s.kind});
    return true;
  }

  void drain() {
    while (!queue_.empty() || !deferred_.empty()) {
      if (queue_.empty()) {
        auto [node, step] = deferred_.front();
        deferred_.pop_front();
        try_step(node, step);
        continue;
      }
      if (out_.pages >= kMaxPages) {
        out_.skipped.push_back("pages beyond the first " + std::to_string(kMaxPages) + " (" +
                               std::to_string(queue_.size()) + " waiting)");
        queue_.clear();
        continue;
      }
      Node n = std::move(queue_.front());
      queue_.pop_front();
      ++out_.pages;
      walk_node(n);
    }
  }

  void walk_node(const Node& n) {
    // The links: the menu's from the first page only.  Links of one shape
    // (a list's rows) are followed while they lead to new pages (a repair
    // of another state), at most kLinksOfAShape times; of a shape that
    // acted, twice.
    const std::string& page = n.tab.page();
    std::map<std::string, int> seen;
    for (const kal::tabs::Link& l : kal::tabs::links(n.road.empty() ? page : body_of(page))) {
      if (!walkable(l.href)) continue;
      Step s;
      s.where = link_key(l.href);
      s.nth = seen[s.where]++;
      if (s.nth > 0) continue;  // the same link again
      const std::string shape = shape_of_key(s.where);
      Follows& f = follows_[shape];
      if (f.times >= (acting_links_.count(shape) ? 2 : kLinksOfAShape) || f.misses >= 2) continue;
      ++f.times;
      Tab t = n.tab;
      t.follow_href(l.href);
      learn(n, s, t);
      f.misses = new_page_ ? 0 : f.misses + 1;
    }
    // The buttons, each once (on the first page that shows it; a caption
    // that removed a record elsewhere waits until everything else was
    // walked, so that it removes nothing the walk still needs), once in a
    // form of a new record and once in a form of a stored one (the same
    // "Zatwierdź" of a dictionary's new and edit pages).  Each is pressed
    // again with every field of its form changed: what it stores.
    std::map<std::string, int> count;
    const std::vector<Form> all = kal::tabs::forms(page);
    for (const Form& f : all) {
      bool stored = false;
      for (const Control& c : f.controls)
        stored = stored || (c.type == "hidden" && c.name.find('.') == std::string::npos && !named_table(c.name).empty() &&
                            !c.value.empty() && c.value != "0");
      for (std::size_t i = 0; i < f.controls.size(); ++i) {
        const Control& c = f.controls[i];
        if (!is_button(c)) continue;
        const Step s = press_of(f, c, count);
        if (!buttons_.insert(button_key(s) + (stored ? "\nstored" : "")).second) continue;
        if (removing_.count(digits_hashed(s.caption))) {
          deferred_.emplace_back(n, s);
          continue;
        }
        Tab t = n.tab;
        t.submit(f, i);
        learn(n, s, t);
        if (!removing_.count(digits_hashed(s.caption))) probe(n, s, f);
      }
    }
  }

  static std::string button_key(const Step& s) {
    return shape_of_key(s.where) + "\n" + s.name + "\n" + digits_hashed(s.caption) + "\n" + std::to_string(s.nth);
  }

  // A deferred or refused step, taken from the node's page.
  void try_step(const Node& n, const Step& s) {
    Tab t = n.tab;
    if (!take(t, s)) return;
    learn(n, s, t);
    if (!s.typed.empty() || !s.press || removing_.count(digits_hashed(s.caption))) return;
    const std::vector<Form> all = kal::tabs::forms(n.tab.page());
    const Pressed p = find_button(all, s);
    if (p.form) probe(n, s, *p.form);
  }

  // What the step taken from the node's page did (whether it changed a
  // table); the page it led to (new_page_: whether it is new).
  bool learn(const Node& n, const Step& s, const Tab& t) {
    ++out_.requests;
    const Lines d = look();
    passwords_after(n, s);
    trace(n, s, d, t);
    check_stamps(n, s, t, d);
    if (!d.empty()) {
      if (s.typed.empty())
        found(n, s, d);
      else
        typed_effect(n, s, d);
      dirty_.insert(n.id);
    }
    if (d.empty() && red(t) && dirty_.count(n.id) && !retried_.count(n.id)) {
      // Refused, maybe because an earlier step from this page changed what
      // the page showed: tried again on fresh tables.
      retry_.emplace_back(n, s);
    }
    Road road = n.road;
    road.push_back(s);
    new_page_ = consider(t, std::move(road), n.depth + 1, !d.empty());
    return !d.empty();
  }

  // What a step that typed a password left in the files, at once (a page
  // may keep a copy only until its next request), each file's copy of a
  // password said once, with the step that typed it.
  void passwords_after(const std::string& what, bool console = false) {
    for (const std::string& l : kept_passwords(w_.server(), console))
      if (passwords_seen_.insert(l).second) out_.passwords_kept.push_back(l + " (" + what + ")");
  }
  void passwords_after(const Node& n, const Step& s) {
    for (const auto& [name, value] : s.typed)
      if (value.rfind(kPasswordMark, 0) == 0) return passwords_after("after " + label(n) + " / " + s.text());
  }

  void found(const Node& n, const Step& s, const Lines& d) {
    if (s.press && named_records(n.tab.page(), s).empty() && rows_seen_.insert(button_key(s)).second)
      lines_wanted_.emplace_back(n, s);
    Found f;
    f.page = label(n);
    f.road = n.road;
    f.step = s;
    f.link = !s.press;
    f.alone = d;
    if (s.press) {
      f.unchosen = unchosen_lists(n.tab.page(), s);
      f.wrote_shown = wrote_shown(n, s, d);
    }
    out_.actions.push_back(f);
    for (const std::string& l : d)
      if (const Change c = parse(l); c.added) made_here_[n.id].insert(c.table + "[" + c.key + "]");
    if (!s.press) acting_links_.insert(shape_of_key(s.where));
    for (const std::string& l : d) {
      const Change c = parse(l);
      if (s.press && (c.removed || (c.field == "flags" && c.to != c.from)))
        removing_.insert(digits_hashed(s.caption));
    }
  }

  // The changes of a button pressed with nothing typed that wrote into a
  // field what its form showed there (a value other than the stored one:
  // a rate shown for two rows, the first option of a list shown with none
  // chosen), each with what the form showed.
  Lines wrote_shown(const Node& n, const Step& s, const Lines& d) {
    Lines out;
    const Pressed p = find_button(parsed(n.tab).forms, s);
    if (!p.form) return out;
    for (const std::string& l : d) {
      const Change ch = parse(l);
      // The backup job fills in an empty backup path by itself, and the
      // request that runs beside it writes the settings.
      if (ch.field.empty() || ch.field == "flags" || (ch.table == "ustawienia" && ch.key == "backup_path")) continue;
      for (const Control* c : editable(*p.form))
        if (name_score(c->name, ch) >= 2 && c->type != "checkbox" && stores(shown_value(*p.form, *c), c->type, ch.to)) {
          out.push_back(l + " (the form showed '" + shown_value(*p.form, *c) + "' in " + c->name + ")");
          break;
        }
    }
    return out;
  }

  // The links and forms of a page the walk takes steps from, read once
  // (the sanitizers make reading a page slow).
  struct Parsed {
    std::string page;
    std::vector<kal::tabs::Link> links;
    std::vector<Form> forms;
  };
  const Parsed& parsed(const Tab& t) {
    if (parsed_.page != t.page()) {
      parsed_.page = t.page();
      parsed_.links = kal::tabs::links(t.page());
      parsed_.forms = kal::tabs::forms(t.page());
    }
    return parsed_;
  }

  // A link or button that names a record by a parameter (whatever its
  // name) must carry the record's stamp: the record is named when the step
  // changed it, or when the page it led to edits it (a field "<table>_Id"
  // of its forms, not a row's, holds the Id).  A parameter "<table>_Id"
  // names a record of that table only.  Each link shape and button is
  // noted once per record kind.
  void check_stamps(const Node& n, const Step& s, const Tab& t, const Lines& d) {
    Params sent;
    std::string carried;
    if (!s.press) {
      int k = 0;
      for (const kal::tabs::Link& l : parsed(n.tab).links) {
        if (!walkable(l.href) || link_key(l.href) != s.where || k++ != s.nth) continue;
        const std::size_t q = l.href.find('?');
        for (const auto& [name, value] : parameters(q == std::string::npos ? "" : l.href.substr(q + 1))) {
          if (name == "form_shown") carried = url_decoded(value);
          else if (!of_the_session(name)) sent.emplace_back(name, value);
        }
        break;
      }
    } else {
      const Pressed p = find_button(parsed(n.tab).forms, s);
      if (!p.form) return;
      for (const Control& c : p.form->controls) {
        if (c.name == "form_shown") carried = c.value;
        else if (c.type == "hidden" && !of_the_session(c.name)) sent.emplace_back(c.name, c.value);
      }
    }
    const auto id = [](const std::string& v) {
      return !v.empty() && v.size() <= 10 && v != "0" && std::all_of(v.begin(), v.end(), ::isdigit);
    };
    // A parameter named after its table whose stamp it carries needs no
    // more looking.
    const std::set<std::string> stamps = carried_stamps(carried);
    Params named;
    for (const auto& [name, value] : sent) {
      if (!id(value)) continue;
      const std::string own = referenced_table(name);
      if (own.empty() || !stamps.count("#" + own + "." + std::to_string(std::stoul(value))))
        named.emplace_back(name, value);
    }
    if (named.empty()) return;
    // The records it changed (a parameter of no table's name names only the
    // one record it changed of a table: not the stock counts every line
    // moves), and those the page it led to edits.
    std::map<std::string, std::set<std::string>> changed, edited;
    for (const std::string& l : d) {
      const Change c = parse(l);
      if (!c.added && !c.table.empty()) changed[c.table].insert(c.key);
    }
    std::map<std::string, std::string> changed_one;
    for (const auto& [table, keys] : changed)
      if (keys.size() == 1 && table != "Towary_magazyn" && table != "Magazyny" && table != "ustawienia")
        changed_one[table] = *keys.begin();
    for (const std::string& l : d) {
      const Change c = parse(l);
      if (c.table == "Towary" && (c.field.rfind("ostatni", 0) == 0 || c.field == "liczba_sztuk")) changed_one.erase(c.table);
    }
    if (t.status() == 200 && !is_pdf(t))
      for (const Form& f : kal::tabs::forms(t.page()))
        for (const Control& c : f.controls)
          if (c.name.find('.') == std::string::npos && id(c.value)) {
            const std::string table = named_table(c.name);
            if (!table.empty()) edited[table].insert(c.value);
          }
    const auto there = [&](const std::string& table, const std::string& key) {
      return (last_.count(table) && last_.at(table).count(key)) || leaves(d, table, key);
    };
    for (const auto& [name, value] : named) {
      const std::string own = referenced_table(name);
      for (const auto* names : {&changed, &edited})
        for (const auto& [table, keys] : *names) {
          if ((!own.empty() && table != own) || !keys.count(value) || !there(table, value)) continue;
          if (own.empty() && names == &changed && (!changed_one.count(table) || changed_one.at(table) != value))
            continue;
          // A side record keyed by its owner's Id ("Transakcje_ext") goes with
          // the owner's stamp.
          const std::string key = std::to_string(std::stoul(value));
          if (stamps.count("#" + table + "." + key)) continue;
          if (table.size() > 4 && table.compare(table.size() - 4, 4, "_ext") == 0 &&
              stamps.count("#" + table.substr(0, table.size() - 4) + "." + key))
            continue;
          if (!unstamped_seen_.insert(button_key(s) + "\n" + name + "\n" + table).second) continue;
          Unstamped u;
          u.at.page = label(n), u.at.road = n.road, u.at.step = s, u.at.link = !s.press, u.at.alone = d;
          u.record = table + "[" + value + "]", u.by = name + "=" + value;
          u.how = names == &changed ? "it changed the record" : "the page it led to edits the record";
          out_.unstamped.push_back(std::move(u));
        }
    }
  }

  std::string label(const Node& n) const {
    const std::string where = n.road.empty() ? "menu" : n.road.back().where.substr(0, n.road.back().where.find('?'));
    const std::string h = heading(n.tab.page());
    return where + (h.empty() ? "" : " \"" + h + "\"");
  }

  // The button pressed again with every field of its form changed, each to
  // a value of its own.
  void probe(const Node& n, const Step& s, const Form& form) {
    // Each probe types values of its own: a form's buttons pressed one
    // after another from one page must not type what the one before stored.
    Step st = s;
    int salt = 40 * (probes_++ % 50);
    for (const Control* c : editable(form)) {
      // An Id typed as a number (a trip's cost row) names a record: another
      // number would name none, and the whole form would be refused.
      if (c->type == "text" && c->name.find("Id_") != std::string::npos) continue;
      const std::string v = changed_value(form, *c, ++salt);
      if (c->type == "checkbox" || !v.empty()) st.typed.emplace_back(c->name, v);
    }
    // A password and its repetition, one value: the users' form stores it
    // (and makes no user without it).
    std::set<std::string> passwords;
    for (const Control& c : form.controls)
      if (c.type == "password" && !c.name.empty() && passwords.insert(c.name).second)
        st.typed.emplace_back(c.name, typed_password(salt));
    if (st.typed.empty()) return;
    Tab t = n.tab;
    if (!take(t, st)) return;
    if (!learn(n, st, t) && red(t) && named_records(n.tab.page(), s).empty()) picks_wanted_.push_back({n, s, st});
  }

  // Whether the page shows a button of a row of a form ("Usuń 1.": a
  // caption of a word and a number); the first such.
  static bool row_button(const std::string& page, Step* row) {
    std::map<std::string, int> nth;
    for (const Form& f : kal::tabs::forms(page))
      for (const Control& c : f.controls) {
        if (!is_button(c)) continue;
        Step b;
        b.press = true, b.where = link_key(c.formaction.empty() ? f.action : c.formaction);
        b.name = c.name, b.caption = c.value;
        b.nth = nth[b.where + "\n" + b.name + "\n" + b.caption]++;
        const bool word = std::any_of(c.value.begin(), c.value.end(), [](unsigned char ch) { return std::isalpha(ch); });
        if (word && digits_hashed(c.value) != c.value) {
          *row = b;
          return true;
        }
      }
    return false;
  }

  // The node's page shown afresh at the end of the walk (a new record's
  // form: a draft of its own, so that what is tried there leaves the drafts
  // the walk pressed alone).
  bool afresh(Node& n) {
    Tab t = a_;
    out_.requests += static_cast<int>(n.road.size()) + 1;
    if (!reach(w_, true, t, n.road)) return false;
    a_ = w_.a();
    look();
    n.tab = t;
    return true;
  }

  // The draft of a new record's form with a line: a pick of its form made
  // (the list's first choice), then another of its buttons pressed ("Dodaj")
  // that shows the form again with a row's button it did not show before.
  // Kept as a row button of the walk, with the road to its page.  At most
  // kPicksTried picks and kLineButtonsTried buttons after each.
  static constexpr int kLineButtonsTried = 6;

  void find_a_line(Node n, const Step& s) {
    if (!afresh(n)) return;
    Step none;
    if (row_button(n.tab.page(), &none)) return;
    const std::vector<Step> buttons = buttons_of(n.tab.page(), s);
    const auto same = [](const Step& x, const Step& y) {
      return x.where == y.where && x.name == y.name && x.caption == y.caption && x.nth == y.nth;
    };
    int picks = 0;
    for (const Step& p : buttons) {
      if (same(p, s) || picks >= kPicksTried) continue;
      Tab t = n.tab;
      if (!take(t, p)) continue;
      ++out_.requests;
      const std::vector<Form> shown = kal::tabs::forms(n.tab.page());
      const Pressed sp = find_button(shown, s);
      Step choice;
      std::string name, id;
      if (find_button(kal::tabs::forms(t.page()), s).form || !sp.form || !choose(t, *sp.form, &name, &id, &choice))
        continue;
      ++picks, ++out_.requests;
      if (!find_button(kal::tabs::forms(t.page()), s).form) continue;
      int tried = 0;
      for (const Step& y : buttons_of(t.page(), s)) {
        if (same(y, s) || same(y, p) || tried++ >= kLineButtonsTried) continue;
        Tab u = t;
        if (!take(u, y)) continue;
        ++out_.requests;
        Step row;
        if (!find_button(kal::tabs::forms(u.page()), s).form || red(u) || !row_button(u.page(), &row)) continue;
        Found f;
        f.page = label(n);
        f.road = n.road;
        f.road.push_back(p);
        f.road.push_back(choice);
        f.road.push_back(y);
        f.step = row;
        out_.row_buttons.push_back(std::move(f));
        look();
        return;
      }
      look();
    }
  }

  // A new record's form refused for want of a pick (a user is a firm picked
  // first): each pick its form offers (a button that shows a pick list),
  // made with the list's first choice, then the button pressed again with
  // what the probe typed; the first that makes a record is an action of
  // the page the pick returned to.  At most kPicksTried buttons.
  // Each of the first kChoicesTried choices of a list is tried (a firm that
  // is a user already makes no other user).
  static constexpr int kPicksTried = 4, kChoicesTried = 3;

  void pick_first(Node n, const Step& s, const Step& st) {
    if (!afresh(n)) return;
    const std::vector<Form> all = kal::tabs::forms(n.tab.page());
    const Pressed shown = find_button(all, s);
    if (!shown.form) return;
    const Form& form = *shown.form;
    int tried = 0;
    for (const Step& p : buttons_of(n.tab.page(), s)) {
      if ((p.where == s.where && p.name == s.name && p.caption == s.caption) || tried >= kPicksTried) continue;
      for (int k = 0; k < kChoicesTried; ++k) {
        Tab t = n.tab;
        if (!take(t, p)) break;
        ++out_.requests;
        Step choice;
        std::string name, id;
        if (find_button(kal::tabs::forms(t.page()), s).form) break;  // no pick
        if (k == 0) ++tried;
        if (!choose(t, form, &name, &id, &choice, k)) break;
        ++out_.requests;
        look();
        if (!find_button(kal::tabs::forms(t.page()), s).form) break;
        Tab u = t;
        if (!take(u, st)) break;
        ++out_.requests;
        const Lines d = look();
        passwords_after(n, st);
        if (d.empty() || !kal::tabs::changed(d).empty()) continue;
        Node m = n;
        m.road.push_back(p);
        m.road.push_back(choice);
        m.tab = t;
        found(m, st, d);
        dirty_.insert(n.id);
        return;
      }
    }
  }

  // What a button stores of what is typed: a record made of it (an action
  // that needs what is typed: a new firm's "Zatwierdź"), or fields of
  // records that were there (a save), each change line given to the field
  // whose value it stored.
  void typed_effect(const Node& n, const Step& s, const Lines& d) {
    if (kal::tabs::changed(d).empty()) {
      found(n, s, d);
      return;
    }
    // Changes only to records a press from this page made a moment ago: the
    // same form sent again with its values changed corrected the record it
    // made (a new document, an acceptance), which a road to the page does
    // not reach again (the cases table has those).
    bool own = true;
    for (const std::string& l : kal::tabs::changed(d)) {
      const Change c = parse(l);
      own = own && made_here_[n.id].count(c.table + "[" + c.key + "]") != 0;
    }
    if (own) return;
    Found f;
    f.page = label(n);
    f.road = n.road;
    f.step = s;
    f.step.typed.clear();
    f.alone = d;
    f.unchosen = unchosen_lists(n.tab.page(), s);
    const std::vector<Form> all = kal::tabs::forms(n.tab.page());
    const Pressed p = find_button(all, f.step);
    // A change line belongs to the field whose typed value it stored; among
    // several, or when it stored none of them (a value the page computed or
    // wrote otherwise), to the field named after it: "..._Naprawy_opis"
    // stores "Naprawy[3].opis", "ukryj_faktury" the setting of that name.
    std::map<std::string, std::vector<std::string>> effect;
    for (const std::string& l : d) {
      const Change ch = parse(l);
      if (ch.field.empty()) continue;
      std::string best;
      int best_score = -1;
      bool by_value = false;
      for (const auto& [name, value] : s.typed) {
        const Control* c = p.form ? p.form->field(name) : nullptr;
        // A record's flags are set by buttons, never typed: a number typed
        // elsewhere that happens to match is not what set them.
        const bool stored = ch.field != "flags" && stores(value, c ? c->type : "text", ch.to);
        const int score = name_score(name, ch);
        if (stored && (!by_value || score > best_score)) best = name, best_score = score, by_value = true;
        if (!by_value && score >= 2 && score > best_score) best = name, best_score = score;
      }
      if (!best.empty()) effect[best].push_back(l);
    }
    for (const auto& [name, value] : s.typed) {
      const Control* c = p.form ? p.form->field(name) : nullptr;
      if (effect.count(name)) f.fields.push_back({name, c ? c->type : "text", effect[name]});
    }
    restore(n, s);
    if (f.fields.empty()) return;
    // Of a button pressed on several pages, the page where it stored most.
    auto it = saves_.find(button_key(f.step));
    if (it == saves_.end() || it->second.fields.size() < f.fields.size()) saves_[button_key(f.step)] = f;
  }

  // What a button pressed with every field changed stored, set back: the
  // page shown afresh, the fields typed as the node's page showed them (a
  // setting may change every page, like the language of the texts).
  void restore(const Node& n, const Step& s) {
    Tab t = a_;
    out_.requests += static_cast<int>(n.road.size()) + 1;
    if (!reach(w_, true, t, n.road)) return;
    a_ = w_.a();
    const std::vector<Form> shown = kal::tabs::forms(n.tab.page());
    const Pressed p = find_button(shown, s);
    if (!p.form) return;
    Step back = s;
    back.typed.clear();
    for (const auto& [name, value] : s.typed)
      if (const Control* c = p.form->field(name)) back.typed.emplace_back(name, shown_value(*p.form, *c));
    if (take(t, back)) ++out_.requests;
    look();
  }

  // The steps refused after an earlier step from their page changed it,
  // on fresh tables: one of a page in a round.
  void retry_round() {
    std::deque<std::pair<Node, Step>> pending;
    pending.swap(retry_);
    // The tables go back to the workshop's: what the rounds before typed
    // is looked for first.
    passwords_after("when a round of the walk ended", true);
    if (!w_.start()) {
      ADD_FAILURE() << "the workshop did not start again:\n" << w_.log();
      return;
    }
    fresh_session();
    dirty_.clear();
    std::set<int> pages;
    for (auto& [node, step] : pending) {
      if (!pages.insert(node.id).second) {
        retry_.emplace_back(node, step);
        continue;
      }
      retried_.insert(node.id);
      Node again = node;
      std::string lost;
      out_.requests += static_cast<int>(node.road.size()) + 1;
      if (!reach(w_, true, again.tab, node.road, &lost)) {
        out_.skipped.push_back(road_text(node.road) + ": lost at " + lost);
        continue;
      }
      a_ = w_.a();
      look();
      try_step(again, step);
      retried_.erase(node.id);
    }
  }

  // With KAL_TWO_USERS_TRACE set, every step the walk takes, on stderr.
  void trace(const Node& n, const Step& s, const Lines& d, const Tab& t) const {
    static const bool on = std::getenv("KAL_TWO_USERS_TRACE") != nullptr;
    if (!on) return;
    std::fprintf(stderr, "[%d pages, %d requests, %zu waiting] %s > %s: %s%s\n", out_.pages, out_.requests,
                 queue_.size(), label(n).c_str(), s.text().c_str(), d.empty() ? "" : "acted ",
                 red(t) ? ("red: " + said_in_red(t)).c_str() : "");
    for (const std::string& l : d) std::fprintf(stderr, "    %s\n", l.c_str());
  }

  struct Follows {
    int times = 0, misses = 0;
  };

  Workshop w_;
  Tab a_ = w_.a();
  Snapshot last_;
  Walk out_;
  int next_id_ = 0;
  std::deque<Node> queue_;
  std::deque<std::pair<Node, Step>> deferred_, retry_;
  std::set<std::string> shapes_, kinds_, removing_, acting_links_, buttons_;
  std::map<std::string, int> headings_;
  std::map<std::string, Follows> follows_;
  std::set<int> dirty_, retried_;
  std::map<int, std::set<std::string>> made_here_;  // the records a press from a page made: "T[key]"
  bool new_page_ = false;
  int probes_ = 0;
  std::map<std::string, Found> saves_;
  std::set<std::string> unstamped_seen_, rows_seen_, passwords_seen_;
  struct Wanted {
    Node n;
    Step s, typed;
  };
  std::vector<Wanted> picks_wanted_;
  std::vector<std::pair<Node, Step>> lines_wanted_;
  Parsed parsed_;
};

// The walk kept beside the test program is the walk of these programs: the
// program's and the test's files, as they are.
std::string programs_key() {
  std::string key;
  for (const std::string& p : {std::string(KAL_KALMITOR_PATH), fs::read_symlink("/proc/self/exe").string()}) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return "";
    key += std::to_string(st.st_size) + "." + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + " ";
  }
  return key;
}

}  // namespace

// --- roads ----------------------------------------------------------------------------------

std::string Step::text() const {
  std::string t = press ? "[" + caption + "]" + (name.empty() ? "" : " (" + name + ")") + " of " + where
                        : "link " + where;
  if (nth > 0) t += " #" + std::to_string(nth + 1);
  for (const auto& [k, v] : typed) t += " " + k + "='" + v + "'";
  return t;
}

std::string road_text(const Road& road) {
  std::string t = "menu";
  for (const Step& s : road) t += " > " + s.text();
  return t;
}

std::string link_key(const std::string& href) {
  std::string h = href;
  while (!h.empty() && h[0] == '/') h.erase(0, 1);
  const std::size_t q = h.find('?');
  std::string key = h.substr(0, q);
  if (q == std::string::npos) return key;
  std::string query;
  for (const auto& [k, v] : parameters(h.substr(q + 1))) {
    if (of_the_session(k)) continue;
    query += (query.empty() ? "" : "&") + k + "=" + v;
  }
  return query.empty() ? key : key + "?" + query;
}

Pressed find_button(const std::vector<Form>& forms, const Step& s) {
  int n = 0;
  for (const Form& f : forms)
    for (const Control& c : f.controls) {
      if (!is_button(c) || c.name != s.name || c.value != s.caption) continue;
      if (link_key(c.formaction.empty() ? f.action : c.formaction) != s.where) continue;
      if (n++ == s.nth) return {&f, &c};
    }
  return {};
}

namespace {
int typed_passwords = 0;
}  // namespace

int passwords_typed() { return typed_passwords; }

bool take(Tab& t, const Step& s) {
  for (const auto& [name, value] : s.typed)
    if (value.rfind(kPasswordMark, 0) == 0) {
      ++typed_passwords;
      break;
    }
  if (!s.press) {
    int n = 0;
    for (const kal::tabs::Link& l : kal::tabs::links(t.page()))
      if (walkable(l.href) && link_key(l.href) == s.where && n++ == s.nth) {
        t.follow_href(l.href);
        return true;
      }
    return false;
  }
  const std::vector<Form> all = kal::tabs::forms(t.page());
  const Pressed p = find_button(all, s);
  if (!p.form) return false;
  Form form = *p.form;
  for (const auto& [name, value] : s.typed)
    for (Control& c : form.controls) {
      if (c.name != name) continue;
      if (c.type == "checkbox")
        c.checked = !value.empty() && c.value == value;
      else if (c.type == "radio")
        c.checked = c.value == value;
      else if (!is_button(c))
        c.value = value;
    }
  t.submit(form, static_cast<std::size_t>(p.button - &p.form->controls[0]));
  return true;
}

std::vector<Step> buttons_of(const std::string& page, const Step& s) {
  std::vector<Step> out;
  const std::vector<Form> all = kal::tabs::forms(page);
  const Pressed p = find_button(all, s);
  std::map<std::string, int> nth;
  for (const Form& form : all)
    for (const Control& c : form.controls) {
      if (!is_button(c)) continue;
      const Step b = press_of(form, c, nth);
      if (&form == p.form) out.push_back(b);
    }
  return out;
}

bool choose(Tab& t, const Form& shown, std::string* name, std::string* id, Step* link, int nth) {
  std::string back;
  for (const Form& f : kal::tabs::forms(t.page()))
    if (const Control* c = f.field("backhref"); c && !c->value.empty()) back = c->value;
  // The parameter the choice sets: the last of the address.
  const std::size_t q = back.find('?'), amp = back.rfind('&'), eq = back.rfind('=');
  const std::size_t from = amp != std::string::npos ? amp + 1 : q != std::string::npos ? q + 1 : 0;
  if (back.empty() || eq == std::string::npos || eq < from) return false;
  const std::string param = back.substr(from, eq - from);
  const Control* now = shown.field(param);
  std::string href, value;
  for (const kal::tabs::Link& l : kal::tabs::links(t.page())) {
    if (l.href.rfind(back, 0) != 0) continue;
    std::size_t end = back.size();
    while (end < l.href.size() && std::isdigit(static_cast<unsigned char>(l.href[end]))) ++end;
    if (end == back.size()) continue;
    const std::string v = l.href.substr(back.size(), end - back.size());
    if (now && now->value == v) continue;
    if (nth-- == 0) {
      href = l.href, value = v;
      break;
    }
  }
  if (href.empty()) return false;
  if (link) {
    *link = Step{};
    link->where = link_key(href);
    for (const kal::tabs::Link& l : kal::tabs::links(t.page())) {
      if (l.href == href) break;
      if (walkable(l.href) && link_key(l.href) == link->where) ++link->nth;
    }
  }
  *name = param, *id = value;
  t.follow_href(href);
  return true;
}

const std::string& home(Tab& t) { return t.open("naprawy.htm", {{"n_6", "l"}}); }

bool travel(Tab& t, const Road& road, std::string* lost) {
  home(t);
  for (const Step& s : road)
    if (!take(t, s)) {
      if (lost) *lost = s.text();
      return false;
    }
  return true;
}

std::string Found::name() const { return page + " / " + step.text(); }

// --- values ----------------------------------------------------------------------------------

bool stores(const std::string& typed, const std::string& type, const std::string& stored) {
  if (typed == stored) return true;
  if (type == "checkbox") return typed.empty() ? stored == "0" || stored == "N" : stored == "1" || stored == "T";
  std::smatch m;
  static const std::regex date_pl("^(\\d{2})[.-](\\d{2})[.-](\\d{4})$"), date_iso("^(\\d{4})-(\\d{2})-(\\d{2})$");
  static const std::regex clock("^(\\d{1,2})[:.,](\\d{2})$"), number("^-?[0-9 ]+([.,][0-9]+)?$");
  int y = 0, mo = 0, d = 0;
  if (std::regex_match(typed, m, date_pl)) y = std::stoi(m[3]), mo = std::stoi(m[2]), d = std::stoi(m[1]);
  if (std::regex_match(typed, m, date_iso)) y = std::stoi(m[1]), mo = std::stoi(m[2]), d = std::stoi(m[3]);
  if (y > 0 && !stored.empty() && std::all_of(stored.begin(), stored.end(), ::isdigit)) {
    const std::time_t at = static_cast<std::time_t>(std::stoll(stored));
    std::tm tm{};
    localtime_r(&at, &tm);
    return tm.tm_year + 1900 == y && tm.tm_mon + 1 == mo && tm.tm_mday == d;
  }
  // "8:30" is stored as minutes; "2,00" may be a time or an amount.
  if (std::regex_match(typed, m, clock) && stored == std::to_string(std::stoi(m[1]) * 60 + std::stoi(m[2])))
    return true;
  if (std::regex_match(typed, number)) {
    std::string t;
    for (char c : typed)
      if (c != ' ') t += c == ',' ? '.' : c;
    char* end = nullptr;
    const double a = std::strtod(t.c_str(), &end), b = std::strtod(stored.c_str(), nullptr);
    return !stored.empty() && std::abs(a - b) < 0.005;
  }
  return false;
}


std::vector<const Control*> editable(const Form& form) {
  std::vector<const Control*> out;
  std::set<std::string> names;
  for (const Control& c : form.controls) {
    if (c.name.empty() || !names.insert(c.name).second) continue;
    if (c.type == "text" || c.type == "textarea" || c.type == "select" || c.type == "checkbox" || c.type == "radio")
      out.push_back(&c);
  }
  return out;
}

std::vector<std::string> unchosen_lists(const std::string& page, const Step& s) {
  std::vector<std::string> out;
  const std::vector<Form> all = kal::tabs::forms(page);
  const Pressed p = find_button(all, s);
  if (!p.form) return out;
  // The lists of the page that mark no option, by name.
  std::set<std::string> bare;
  const std::string low = kal::tabs::lower(page);
  for (std::size_t at = low.find("<select"); at != std::string::npos; at = low.find("<select", at + 7)) {
    const std::size_t head = low.find('>', at), end = low.find("</select", at);
    if (head == std::string::npos || end == std::string::npos) break;
    const std::string tag = low.substr(at, head - at);
    bool chosen = false, options = false;
    for (std::size_t o = low.find("<option", head); o != std::string::npos && o < end; o = low.find("<option", o + 7)) {
      options = true;
      const std::size_t close = low.find('>', o);
      const std::string otag = low.substr(o, close - o);
      for (std::size_t w = otag.find("selected"); w != std::string::npos; w = otag.find("selected", w + 8)) {
        const char before = otag[w - 1], after = w + 8 < otag.size() ? otag[w + 8] : ' ';
        if (std::isspace(static_cast<unsigned char>(before)) &&
            (std::isspace(static_cast<unsigned char>(after)) || after == '=' || after == '/'))
          chosen = true;
      }
    }
    if (chosen || !options || tag.find(" disabled") != std::string::npos) continue;
    // The name as the page writes it (case kept).
    std::size_t n = low.find("name=", at);
    while (n != std::string::npos && n < head && !std::isspace(static_cast<unsigned char>(low[n - 1])))
      n = low.find("name=", n + 5);
    if (n == std::string::npos || n > head) continue;
    std::size_t from = n + 5, to;
    if (page[from] == '"' || page[from] == '\'') {
      to = page.find(page[from], from + 1);
      ++from;
    } else {
      to = page.find_first_of(" >\t\r\n", from);
    }
    bare.insert(kal::pages::html_unescape(page.substr(from, to - from)));
  }
  std::set<std::string> named;
  for (const Control& c : p.form->controls)
    if (c.type == "select" && bare.count(c.name) && named.insert(c.name).second) out.push_back(c.name);
  return out;
}

std::set<std::string> carried_stamps(const std::string& form_shown) {
  std::set<std::string> out;
  std::size_t at = 0;
  while (at < form_shown.size()) {
    std::size_t comma = form_shown.find(',', at);
    if (comma == std::string::npos) comma = form_shown.size();
    const std::string entry = form_shown.substr(at, comma - at);
    at = comma + 1;
    const std::string escaped = entry.substr(0, entry.find_first_of(":!~"));
    std::string name;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
      if (escaped[i] == '%' && i + 2 < escaped.size()) {
        name += static_cast<char>(std::strtol(escaped.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
      } else {
        name += escaped[i];
      }
    }
    if (!name.empty() && name[0] == '#') out.insert(name);
  }
  return out;
}

std::string shown_value(const Form& form, const Control& c) {
  if (c.type != "checkbox" && c.type != "radio") return c.value;
  for (const Control& o : form.controls)
    if (o.name == c.name && o.checked) return o.value;
  return "";
}

std::string changed_value(const Form& form, const Control& c, int salt) {
  if (c.type == "password") return typed_password(salt);
  if (c.type == "checkbox") {
    bool checked = false;
    for (const Control& o : form.controls)
      if (o.name == c.name && o.checked) checked = true;
    return checked ? "" : c.value;
  }
  if (c.type == "select" || c.type == "radio") {
    std::vector<std::string> options = c.options;
    std::string now = c.value;
    if (c.type == "radio") {
      options.clear(), now.clear();
      for (const Control& o : form.controls)
        if (o.name == c.name) {
          options.push_back(o.value);
          if (o.checked) now = o.value;
        }
    }
    std::vector<std::string> others;
    for (const std::string& o : options)
      if (o != now && !o.empty() && o != "0") others.push_back(o);
    if (others.empty())
      for (const std::string& o : options)
        if (o != now) others.push_back(o);
    return others.empty() ? "" : others[static_cast<std::size_t>(salt - 1) % others.size()];
  }
  const std::string& v = c.value;
  std::smatch m;
  static const std::regex date_iso("^(\\d{4})-(\\d{2})-(\\d{2})$"), date_pl("^(\\d{2})([.-])(\\d{2})\\2(\\d{4})$");
  static const std::regex clock("^(\\d{1,2}):(\\d{2})$"), number("^(-?)(\\d+)(?:([.,])(\\d+))?$");
  auto shifted = [&](int y, int mo, int d) {
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d + 1 + salt % 300, tm.tm_hour = 12;
    std::mktime(&tm);
    return tm;
  };
  char out[64];
  if (std::regex_match(v, m, date_iso)) {
    const std::tm tm = shifted(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]));
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return out;
  }
  if (std::regex_match(v, m, date_pl)) {
    const std::tm tm = shifted(std::stoi(m[4]), std::stoi(m[3]), std::stoi(m[1]));
    std::snprintf(out, sizeof out, "%02d%s%02d%s%04d", tm.tm_mday, std::string(m[2]).c_str(), tm.tm_mon + 1,
                  std::string(m[2]).c_str(), tm.tm_year + 1900);
    return out;
  }
  if (std::regex_match(v, m, clock)) {
    const int minutes = (std::stoi(m[1]) * 60 + std::stoi(m[2]) + 30 * (1 + salt % 40)) % (24 * 60);
    std::snprintf(out, sizeof out, "%d:%02d", minutes / 60, minutes % 60);
    return out;
  }
  if (std::regex_match(v, m, number) && v.size() < 12) {
    const long long whole = std::stoll(m[2]) + 1 + salt % 9;
    return std::string(m[1]) + std::to_string(whole) + (m[3].matched ? std::string(m[3]) + std::string(m[4]) : "");
  }
  if (v.empty()) return std::to_string(salt);
  const std::string tail = std::string(1, static_cast<char>('a' + salt % 26)) + (salt >= 26 ? std::to_string(salt / 26) : "");
  std::string t = v + " " + tail;
  if (c.maxlength > 0 && static_cast<int>(t.size()) > c.maxlength)
    t = v.substr(0, static_cast<std::size_t>(std::max(0, c.maxlength - static_cast<int>(tail.size())))) + tail;
  return t;
}

// --- the walk, made once ---------------------------------------------------------------------

const Walk& walk() {
  static const Walk made = [] {
    const std::string path = std::string(KAL_BINARY_DIR) + "/tests/two_users.walk";
    const std::string key = programs_key();
    const int lock = ::open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    Walk w;
    {
      std::ifstream in(path);
      std::string first;
      if (!key.empty() && std::getline(in, first) && first == "key " + key && read_walk(in, w)) {
        if (lock >= 0) ::close(lock);
        return w;
      }
    }
    w = Walker().run();
    if (!key.empty() && !testing::Test::HasFailure()) {
      const std::string tmp = path + ".new";
      {
        std::ofstream out(tmp, std::ios::trunc);
        out << "key " << key << "\n";
        write_walk(out, w);
      }
      std::error_code ec;
      fs::rename(tmp, path, ec);
    }
    if (lock >= 0) ::close(lock);
    return w;
  }();
  return made;
}

}  // namespace two_users

// The bodies of tests/kal_tabs.hpp, compiled once for every test program.
#include "tests/kal_tabs.hpp"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

namespace kal::tabs {

namespace detail {

// The page is read by hand rather than with regular expressions, which the
// sanitizers make a hundred times slower: a walk through every page reads
// thousands of them.

bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The attributes of a tag: name (lower case) -> value, unescaped; the first
// of an attribute counts.
std::map<std::string, std::string> attrs(const std::string& text) {
  // Walks the text once. A character that cannot start a name is skipped, so quotes, slashes and
  // stray signs between attributes are passed over. A name may be followed by "=" and a value,
  // either quoted with either quote sign or bare up to a space or '>'. A bare attribute such as
  // "selected" gets an empty value, so callers test for it with count rather than by its value.
  const auto name_char = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
  std::map<std::string, std::string> a;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (!name_char(text[i])) {
      ++i;
      continue;
    }
    const std::size_t from = i;
    while (i < n && name_char(text[i])) ++i;
    const std::string name = lower(text.substr(from, i - from));
    std::string value;
    std::size_t j = i;
    while (j < n && space(text[j])) ++j;
    if (j < n && text[j] == '=') {
      std::size_t k = j + 1;
      while (k < n && space(text[k])) ++k;
      // When the opening quote has no matching close, close stays npos and the quote sign is read
      // as the first character of an unquoted value.
      const std::size_t close = k < n && (text[k] == '"' || text[k] == '\'') ? text.find(text[k], k + 1) : std::string::npos;
      if (close != std::string::npos) {
        value = text.substr(k + 1, close - k - 1);
        i = close + 1;
      } else if (k < n && text[k] != '>') {
        std::size_t e = k;
        while (e < n && !space(text[e]) && text[e] != '>') ++e;
        value = text.substr(k, e - k);
        i = e;
      }
    }
    // A repeated attribute keeps its first value, as browsers do: in "<input name=a name=b>" the
    // name is "a".
    if (!a.count(name)) a[name] = kal::pages::html_unescape(value);
  }
  return a;
}

std::string strip_tags(const std::string& html) {
  std::string bare;
  for (std::size_t i = 0; i < html.size(); ++i) {
    // A '<' with no later '>' is kept as text, together with the rest of the page after it.
    const std::size_t close = html[i] == '<' ? html.find('>', i) : std::string::npos;
    if (close == std::string::npos)
      bare += html[i];
    else
      i = close;
  }
  std::string text = kal::pages::html_unescape(bare);
  // Byte 0xA0 is trimmed along with ordinary white space at both ends; spaces inside the text are
  // kept.
  const auto not_space = [](unsigned char c) { return !std::isspace(c) && c != 0xA0; };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), not_space));
  text.erase(std::find_if(text.rbegin(), text.rend(), not_space).base(), text.end());
  return text;
}

// A tag "<name ...>" or "</name ...>" of the page.
struct Tag {
  bool closing = false;
  std::string name;   // lower case
  std::string attrs;  // the text between the name and '>'
  std::size_t begin = 0, end = 0;
};

// The next tag at or after `from` whose name (any case, ending where a word
// does) is one of the names.
bool next_tag(const std::string& page, std::size_t from, std::initializer_list<const char*> names, Tag& tag) {
  // Names are given in lower case and compared with the page's characters lowered, so "<INPUT"
  // matches "input". The word test that follows keeps "a" from matching "<abbr" or "<area".
  const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t at = page.find('<', from); at != std::string::npos; at = page.find('<', at + 1)) {
    std::size_t p = at + 1;
    const bool closing = p < page.size() && page[p] == '/';
    if (closing) ++p;
    for (const char* name : names) {
      const std::size_t len = std::strlen(name);
      if (p + len > page.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < len && same; ++i)
        same = std::tolower(static_cast<unsigned char>(page[p + i])) == name[i];
      if (!same) continue;
      if (p + len < page.size() && word(page[p + len])) continue;
      const std::size_t close = page.find('>', p + len);
      // A matching tag with no closing '>' ends the whole search, so nothing after it is found.
      if (close == std::string::npos) return false;
      tag.closing = closing, tag.name = name, tag.attrs = page.substr(p + len, close - p - len);
      tag.begin = at, tag.end = close + 1;
      return true;
    }
  }
  return false;
}

}  // namespace detail

std::vector<Form> forms(const std::string& page) {
  std::vector<Form> out;
  // form points into out and is set only right after out grows, so the pointer stays valid while
  // controls are added. A second "<form" met while form is set is ignored.
  Form* form = nullptr;
  Control* list = nullptr;  // the select being read
  // Records whether an option with "selected" was seen. The first such option wins, and when none
  // was seen the closing select falls back to the first option.
  bool list_chosen = false;
  // The lower-case copy has the same length as page, so offsets found in it apply to page
  // unchanged.
  const std::string low = lower(page);
  detail::Tag tag;
  for (std::size_t at = 0; detail::next_tag(page, at, {"form", "input", "select", "option", "textarea", "button"}, tag);
       at = tag.end) {
    const bool closing = tag.closing;
    const std::string& kind = tag.name;
    const std::size_t end = tag.end;
    if (kind == "form") {
      if (closing) {
        form = nullptr;
        list = nullptr;
      } else if (!form) {
        auto a = detail::attrs(tag.attrs);
        out.emplace_back();
        form = &out.back();
        form->method = a.count("method") ? lower(a["method"]) : "get";
        form->action = a["action"];
      }
      continue;
    }
    if (!form) continue;
    auto a = detail::attrs(tag.attrs);
    if (kind == "select") {
      if (closing) {
        // A select whose reading was ended by another control keeps the value it had, which is
        // empty unless an option was selected. The same holds for a select whose closing tag never
        // comes.
        if (list && !list_chosen && !list->options.empty()) list->value = list->options.front();
        list = nullptr;
      } else if (!a.count("disabled")) {
        form->controls.push_back(control("select", a["name"], "", false));
        list = &form->controls.back();
        list_chosen = false;
      }
      continue;
    }
    if (closing) continue;
    if (kind == "option") {
      if (!list) continue;
      std::string value;
      if (a.count("value")) {
        value = a["value"];
      } else {
        // With no value attribute, the option's value is its text up to the next tag, unescaped
        // and trimmed. When no tag follows, the rest of the page is taken.
        const std::size_t next = page.find('<', end);
        value = detail::strip_tags(page.substr(end, next - end));
      }
      list->options.push_back(value);
      if (a.count("selected") && !list_chosen) list->value = value, list_chosen = true;
      continue;
    }
    // Unnamed and disabled controls are left out here, as a browser leaves them out of what it
    // sends. Selects and options were handled above and skip this test.
    if (a["name"].empty() || a.count("disabled")) continue;
    if (kind == "textarea") {
      // The closing tag is searched in the lower-case copy, so any case matches. Without a closing
      // tag the text runs to the end of the page.
      const std::size_t to = low.find("</textarea", end);
      std::string text = page.substr(end, to == std::string::npos ? std::string::npos : to - end);
      // One leading line end (CR, LF or CR LF) is dropped: the one a browser drops after the
      // opening tag.
      if (!text.empty() && text[0] == '\r') text.erase(0, 1);
      if (!text.empty() && text[0] == '\n') text.erase(0, 1);
      text = kal::pages::html_unescape(text);
      std::string crlf;  // browsers send the line ends of a text area as CR LF
      // Every CR is removed and a CR is put before every LF, so "a\r\nb\rc" becomes "a\r\nbc".
      for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') crlf += '\r';
        crlf += c;
      }
      form->controls.push_back(control("textarea", a["name"], crlf, false));
    } else if (kind == "button") {
      // Only buttons of type submit, the default, are kept; reset and plain buttons send nothing.
      const std::string type = a.count("type") ? lower(a["type"]) : "submit";
      if (type == "submit") form->controls.push_back(control("submit", a["name"], a["value"], false, a["formaction"]));
    } else {
      // Types not named below, such as email or number, fall through to the last branch and become
      // text fields.
      std::string type = a.count("type") ? lower(a["type"]) : "text";
      if (type == "checkbox" || type == "radio")
        form->controls.push_back(control(type, a["name"], a.count("value") ? a["value"] : "on", a.count("checked") > 0));
      else if (type == "submit" || type == "image")
        form->controls.push_back(control(type, a["name"], a["value"], false, a["formaction"]));
      else if (type == "hidden" || type == "password")
        form->controls.push_back(control(type, a["name"], a["value"], false));
      else if (type == "file")  // no file chosen: an empty name
        form->controls.push_back(control("hidden", a["name"], "", false));
      else if (type != "reset" && type != "button") {
        form->controls.push_back(control("text", a["name"], a["value"], false));
        // std::atoi gives 0 for a value that is not a number, which the field reads as no bound.
        form->controls.back().maxlength = a.count("maxlength") ? std::atoi(a["maxlength"].c_str()) : 0;
      }
    }
    // Clearing list once any other control has been added ends the list being read. It also keeps
    // list from pointing into controls after a push_back may have moved them.
    if (list && kind != "option") list = nullptr;
  }
  return out;
}

std::vector<Link> links(const std::string& page) {
  std::vector<Link> out;
  const std::string low = lower(page);
  detail::Tag tag;
  for (std::size_t at = 0; detail::next_tag(page, at, {"a"}, tag);) {
    // The next search starts just past this tag's '<', so a closing "</a>" met here is simply
    // stepped over.
    at = tag.begin + 1;
    if (tag.closing) continue;
    const std::size_t close = low.find("</a>", tag.end);
    // An opening tag with no "</a>" after it ends the search for every later link.
    if (close == std::string::npos) break;
    // Resuming after the "</a>" skips any tags inside the link's text.
    at = close + 4;
    auto a = detail::attrs(tag.attrs);
    if (!a.count("href")) continue;
    out.push_back({a["href"], detail::strip_tags(page.substr(tag.end, close - tag.end))});
  }
  return out;
}

std::string address(const std::string& href) {
  std::string out;
  // The href is turned from Windows-1250 into UTF-8 first. Printable ASCII passes unchanged, '%'
  // included, so escapes already in the href stay as they are.
  for (unsigned char c : kaltest::utf8_of(href)) {
    if (c > 0x20 && c < 0x7F && c != '#') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += "%20";
    } else {
      char hex[4];
      // Each remaining byte becomes a percent escape with two upper-case hex digits: '#' gives
      // "%23", and 'ę' (UTF-8 C4 99) gives "%C4%99".
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string form_body(const Params& fields) {
  std::string body;
  // Pairs are joined in their given order and duplicates are kept, as a browser sends repeated
  // names.
  for (const auto& [k, v] : fields) {
    if (!body.empty()) body += '&';
    body += kal::pages::url_encode(k) + "=" + kal::pages::url_encode(v);
  }
  return body;
}

std::string code_of(const std::string& body) {
  std::smatch m;
  // Finds the first "sess_code=" followed by exactly 32 lower-case hex digits and returns those
  // digits. A body without one gives the empty string.
  return std::regex_search(body, m, std::regex("sess_code=([0-9a-f]{32})")) ? std::string(m[1]) : std::string();
}

std::string enter(e2e::Server& srv) {
  // The caption is written in Windows-1250 like the other texts here, then sent as UTF-8,
  // percent-encoded.
  const std::string caption = kaltest::utf8_of("Rozpocznij pracę");
  return code_of(srv.post("/login.htm", "sess_code=&action=" + kal::pages::percent_encode(caption)).body);
}

std::string log_in(e2e::Server& srv, const std::string& user, const std::string& password) {
  return code_of(
      srv.post("/login.htm", "sess_code=&" + form_body({{"user_name", user}, {"user_pass", password}})).body);
}

const std::string& Tab::open(const std::string& path, const Params& fields) {
  Params all = fields;
  // The session code goes last, after the caller's fields.
  all.emplace_back("sess_code", code_);
  return take(srv_->get("/" + path + "?" + form_body(all)));
}

const std::string& Tab::follow(const std::string& part) {
  for (const Link& l : links(page_))
    if (l.href.find(part) != std::string::npos) return go(l.href);
  // ADD_FAILURE records a non-fatal failure, so the test goes on with the tab's page and status
  // left as they were.
  ADD_FAILURE() << "no link to '" << part << "' on the page:\n" << page_;
  return page_;
}

const std::string& Tab::click(const std::string& text) {
  for (const Link& l : links(page_))
    if (l.text == text) return go(l.href);
  ADD_FAILURE() << "no link '" << text << "' on the page:\n" << page_;
  return page_;
}

const std::string& Tab::press(const std::string& caption, const Params& typed, const std::string& name) {
  // Forms are scanned in page order, and each form's controls in order, so the first matching
  // button wins.
  const auto all = forms(page_);
  for (const Form& f : all)
    for (std::size_t i = 0; i < f.controls.size(); ++i) {
      const Control& c = f.controls[i];
      if ((c.type == "submit" || c.type == "image") && c.value == caption && (name.empty() || c.name == name))
        return submit(f, i, typed);
    }
  ADD_FAILURE() << "no button '" << caption << "' on the page:\n" << page_;
  return page_;
}

std::string Tab::value(const std::string& name) const {
  for (const Form& f : forms(page_))
    if (const Control* c = f.field(name)) {
      // For boxes and radio buttons, the value is that of the checked one of that name in the same
      // form. When none is checked, the search goes on to later forms and ends in "".
      if (c->type != "checkbox" && c->type != "radio") return c->value;
      for (const Control& o : f.controls)
        if (o.name == name && o.checked) return o.value;
    }
  return "";
}

const std::string& Tab::submit(Form form, std::size_t button, const Params& typed) {
  // The typed values are applied first; a failed one is recorded and the rest still go out.
  for (const auto& [field, value] : typed) type_into(form, field, value);
  Params fields;
  std::string action = form.action;
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const Control& c = form.controls[i];
    // Of all the buttons, only the pressed one (by index) is sent. Its formaction, when given,
    // replaces the form's action.
    if (c.type == "submit" || c.type == "image") {
      if (i != button) continue;
      if (!c.formaction.empty()) action = c.formaction;
      if (c.type == "image") {
        // An image button sends a click point as name.x and name.y, here always 1 and 1, instead
        // of its value.
        fields.emplace_back(c.name + ".x", "1");
        fields.emplace_back(c.name + ".y", "1");
      } else {
        fields.emplace_back(c.name, c.value);
      }
    } else if (c.type == "checkbox" || c.type == "radio") {
      if (c.checked) fields.emplace_back(c.name, c.value);
    } else {
      // Text, hidden, password, list and text area values go out even when empty. The session code
      // travels only if the form holds it as one of these fields.
      fields.emplace_back(c.name, c.value);
    }
  }
  // An empty action posts to "/p.htm"; any other action is made an absolute path and escaped by
  // address.
  const std::string target = action.empty() ? "/p.htm" : "/" + address(action);
  if (form.method == "post") return take(srv_->post(target, form_body(fields)));
  // For GET the fields are appended with '&' when the action already carries a query, and with '?'
  // otherwise.
  return take(srv_->get(target + (target.find('?') == std::string::npos ? "?" : "&") + form_body(fields)));
}

bool Tab::red() const {
  const std::string low = lower(page_);
  // Both the quoted and the bare attribute spelling are matched, in any case.
  return low.find("color=\"red\"") != std::string::npos || low.find("color=red>") != std::string::npos;
}

std::string Tab::body() const {
  const std::size_t at = page_.find("</nav>");
  // Returns the text from just after the first "</nav>" (6 characters) on, or the whole page when
  // there is none.
  return at == std::string::npos ? page_ : page_.substr(at + 6);
}

const std::string& Tab::go(const std::string& href) {
  // An href starting with '/' is used as given; any other gets '/' put in front, so
  // "naprawa.htm?x=1" asks for "/naprawa.htm?x=1".
  return take(srv_->get(href.rfind("/", 0) == 0 ? address(href) : "/" + address(href)));
}

const std::string& Tab::take(const e2e::HttpReply& r) {
  status_ = r.status;
  // The reply is turned from UTF-8 into Windows-1250. The returned reference stays valid only
  // until the tab's next request replaces page_.
  page_ = kaltest::page_text(r.body);
  return page_;
}

void Tab::type_into(Form& form, const std::string& name, const std::string& value) {
  // done marks that a value has gone in. Text fields, text areas and lists of that name take only
  // the first typed value; later ones of the same name keep theirs.
  bool done = false;
  for (Control& c : form.controls) {
    if (c.name != name) continue;
    if (c.type == "text" || c.type == "password" || c.type == "textarea") {
      if (!done) c.value = value, done = true;
    } else if (c.type == "select") {
      // A value the list lacks is recorded as a failure but still set, so the request shows what
      // the server does with it.
      if (!done && std::find(c.options.begin(), c.options.end(), value) == c.options.end())
        ADD_FAILURE() << "the list '" << name << "' has no option '" << value << "'";
      if (!done) c.value = value, done = true;
    } else if (c.type == "radio") {
      // Every radio button of the name is set: typing "a" over buttons "a" and "b", with "b"
      // checked, leaves only "a" checked.
      c.checked = c.value == value;
      done = done || c.checked;
    } else if (c.type == "checkbox" && c.value == value) {
      c.checked = true, done = true;
    }
  }
  if (!done) ADD_FAILURE() << "no field '" << name << "' to type '" << value << "' into";
}

namespace detail {

// The table files read before: a file unchanged since (its size, its inode,
// which every rewrite through the atomic helper changes, and its times) is
// not read again.  Tests take a snapshot after nearly every request.
struct read_table {
  // mark is the file_mark string taken at the time the rows were read.
  std::string mark;
  std::map<std::string, kal::record_fields> rows;
};

// Function-local statics are built on first use, thread-safely since C++11, and shared by every
// test in the program. The map is touched only while this lock is held.
std::mutex& tables_read_lock() {
  static std::mutex m;
  return m;
}

std::map<std::string, read_table>& tables_read() {
  static std::map<std::string, read_table> read;
  return read;
}

std::string file_mark(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  // Joins the size, the inode and both the modification and status-change times (with nanoseconds)
  // by dots. A file that stat cannot reach gives "", which is never cached.
  return std::to_string(st.st_size) + "." + std::to_string(st.st_ino) + "." + std::to_string(st.st_mtim.tv_sec) +
         "." + std::to_string(st.st_mtim.tv_nsec) + "." + std::to_string(st.st_ctim.tv_sec) + "." +
         std::to_string(st.st_ctim.tv_nsec);
}

template <class T>
void take_table(const e2e::Server& srv, const char* name, Snapshot& out) {
  const std::string path = srv.file(std::string("dat/") + name + ".dat");
  const std::string mark = file_mark(path);
  {
    std::lock_guard<std::mutex> hold(tables_read_lock());
    const auto it = tables_read().find(path);
    // A cached table is used only when the file's mark now equals the one recorded when its rows
    // were read.
    if (!mark.empty() && it != tables_read().end() && it->second.mark == mark) {
      out[name] = it->second.rows;
      return;
    }
  }
  std::string key;
  bool first = true;
  // The key is the name of the first field, in the order vtab_meta lists them.
  vtab_meta<T>::for_each_field([&](auto f) {
    if (first) key = decltype(f)::name(), first = false;
  });
  auto& table = out[name];
  for (auto& r : kal::records<T>(path)) {
    std::string k = r[key];
    // Repeated keys get "#2", "#3" and so on: three records of key "5" become "5", "5#2" and
    // "5#3".
    for (int n = 2; table.count(k); ++n) k = r[key] + "#" + std::to_string(n);
    table[k] = std::move(r);
  }
  // The file is checked again after the read. A mark that moved means the rows may be mixed, so
  // they are returned but not cached.
  if (mark.empty() || mark != file_mark(path)) return;  // changing while read
  std::lock_guard<std::mutex> hold(tables_read_lock());
  tables_read()[path] = read_table{mark, table};
}

}  // namespace detail

Snapshot snapshot(const e2e::Server& srv) {
  Snapshot s;
// MGS_TABLES applies the first macro to the tables to take and the second to those to skip. #T
// gives the table's name, used both for its file and for its key in the snapshot.
#define KAL_TABS_TAKE(T) detail::take_table<T>(srv, #T, s);
#define KAL_TABS_SKIP(T)
  MGS_TABLES(KAL_TABS_TAKE, KAL_TABS_SKIP)
  KAL_TABS_TAKE(Users)
  KAL_TABS_TAKE(User_types)
#undef KAL_TABS_TAKE
#undef KAL_TABS_SKIP
  return s;
}

Lines diff(const Snapshot& before, const Snapshot& after) {
  static const std::set<std::string> ignored = {"czas_modyfikacji"};
  Lines out;
  std::set<std::string> tables;
  for (const auto& [t, _] : before) tables.insert(t);
  for (const auto& [t, _] : after) tables.insert(t);
  static const std::map<std::string, kal::record_fields> none;
  for (const std::string& t : tables) {
    // A table present in only one snapshot is compared with an empty one, so all its records show
    // as added or removed.
    const auto& a = before.count(t) ? before.at(t) : none;
    const auto& b = after.count(t) ? after.at(t) : none;
    std::set<std::string> keys;
    for (const auto& [k, _] : a) keys.insert(k);
    for (const auto& [k, _] : b) keys.insert(k);
    std::vector<std::string> ordered(keys.begin(), keys.end());
    // Shorter keys come first, then the rest by text, so numeric keys sort as numbers: "2" before
    // "10", and "5" before "5#2".
    std::sort(ordered.begin(), ordered.end(), [](const std::string& x, const std::string& y) {
      return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    for (const std::string& k : ordered) {
      const std::string at = t + "[" + k + "]";
      if (!a.count(k)) {
        out.push_back(at + " added");
        continue;
      }
      if (!b.count(k)) {
        out.push_back(at + " removed");
        continue;
      }
      // Only fields of the earlier record are compared; a field present only in the later one
      // yields no line.
      for (const auto& [field, old_value] : a.at(k)) {
        const auto& now = b.at(k);
        const auto it = now.find(field);
        if (ignored.count(field) || it == now.end() || it->second == old_value) continue;
        out.push_back(at + "." + field + ": '" + old_value + "' -> '" + it->second + "'");
      }
    }
  }
  return out;
}

Lines about(const Lines& changes, const std::string& table, const std::string& key) {
  Lines out;
  // The prefix ends with '[' even without a key, so "Naprawy" does not also select "Naprawy_stany"
  // lines.
  const std::string head = table + "[" + (key.empty() ? "" : key + "]");
  for (const std::string& l : changes)
    if (l.rfind(head, 0) == 0) out.push_back(l);
  return out;
}

Lines changed(const Lines& changes) {
  Lines out;
  for (const std::string& l : changes)
    if (l.size() < 6 || l.compare(l.size() - 6, 6, " added") != 0) out.push_back(l);
  return out;
}

std::string added(const Lines& changes, const std::string& table) {
  std::string key;
  int n = 0;
  for (const std::string& l : about(changes, table))
    if (l.size() > 6 && l.compare(l.size() - 6, 6, " added") == 0) {
      // The key sits between the table name's "[" and the first "]": for table "Naprawy", the line
      // "Naprawy[12] added" gives substr(8, 2), which is "12".
      key = l.substr(table.size() + 1, l.find(']') - table.size() - 1);
      ++n;
    }
  return n == 1 ? key : "";
}

std::string field(const Snapshot& s, const std::string& table, const std::string& key, const std::string& name) {
  const auto t = s.find(table);
  // A missing table, record or field all give "(none)".
  if (t == s.end() || !t->second.count(key)) return "(none)";
  const auto& r = t->second.at(key);
  return r.count(name) ? r.at(name) : "(none)";
}

}  // namespace kal::tabs

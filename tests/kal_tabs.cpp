// The bodies of tests/kal_tabs.hpp, compiled once for every test program.
#include "tests/kal_tabs.hpp"

namespace kal::tabs {

namespace detail {

std::map<std::string, std::string> attrs(const std::string& text) {
  static const std::regex attr("([A-Za-z_-]+)(?:\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+)))?");
  std::map<std::string, std::string> a;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), attr); it != std::sregex_iterator(); ++it) {
    const std::string name = lower((*it)[1]);
    if (a.count(name)) continue;  // the first of an attribute counts
    a[name] = kal::pages::html_unescape((*it)[2].matched ? (*it)[2] : (*it)[3].matched ? (*it)[3] : (*it)[4]);
  }
  return a;
}

std::string strip_tags(const std::string& html) {
  static const std::regex tag("<[^>]*>");
  std::string text = kal::pages::html_unescape(std::regex_replace(html, tag, ""));
  const auto not_space = [](unsigned char c) { return !std::isspace(c) && c != 0xA0; };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), not_space));
  text.erase(std::find_if(text.rbegin(), text.rend(), not_space).base(), text.end());
  return text;
}

}  // namespace detail

std::vector<Form> forms(const std::string& page) {
  static const std::regex tag("<(/?)(form|input|select|option|textarea|button)\\b([^>]*)>", std::regex::icase);
  std::vector<Form> out;
  Form* form = nullptr;
  Control* list = nullptr;  // the select being read
  bool list_chosen = false;
  const std::string low = lower(page);
  for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator(); ++it) {
    const bool closing = (*it)[1].length() > 0;
    const std::string kind = lower((*it)[2]);
    const std::size_t end = static_cast<std::size_t>(it->position() + it->length());
    if (kind == "form") {
      if (closing) {
        form = nullptr;
        list = nullptr;
      } else if (!form) {
        auto a = detail::attrs((*it)[3]);
        out.emplace_back();
        form = &out.back();
        form->method = a.count("method") ? lower(a["method"]) : "get";
        form->action = a["action"];
      }
      continue;
    }
    if (!form) continue;
    auto a = detail::attrs((*it)[3]);
    if (kind == "select") {
      if (closing) {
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
        const std::size_t next = page.find('<', end);
        value = detail::strip_tags(page.substr(end, next - end));
      }
      list->options.push_back(value);
      if (a.count("selected") && !list_chosen) list->value = value, list_chosen = true;
      continue;
    }
    if (a["name"].empty() || a.count("disabled")) continue;
    if (kind == "textarea") {
      const std::size_t to = low.find("</textarea", end);
      std::string text = page.substr(end, to == std::string::npos ? std::string::npos : to - end);
      if (!text.empty() && text[0] == '\r') text.erase(0, 1);
      if (!text.empty() && text[0] == '\n') text.erase(0, 1);
      text = kal::pages::html_unescape(text);
      std::string crlf;  // browsers send the line ends of a text area as CR LF
      for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') crlf += '\r';
        crlf += c;
      }
      form->controls.push_back(control("textarea", a["name"], crlf, false));
    } else if (kind == "button") {
      const std::string type = a.count("type") ? lower(a["type"]) : "submit";
      if (type == "submit") form->controls.push_back(control("submit", a["name"], a["value"], false, a["formaction"]));
    } else {
      std::string type = a.count("type") ? lower(a["type"]) : "text";
      if (type == "checkbox" || type == "radio")
        form->controls.push_back(control(type, a["name"], a.count("value") ? a["value"] : "on", a.count("checked") > 0));
      else if (type == "submit" || type == "image")
        form->controls.push_back(control(type, a["name"], a["value"], false, a["formaction"]));
      else if (type == "hidden" || type == "password")
        form->controls.push_back(control(type, a["name"], a["value"], false));
      else if (type == "file")  // no file chosen: an empty name
        form->controls.push_back(control("hidden", a["name"], "", false));
      else if (type != "reset" && type != "button")
        form->controls.push_back(control("text", a["name"], a["value"], false));
    }
    if (list && kind != "option") list = nullptr;
  }
  return out;
}

std::vector<Link> links(const std::string& page) {
  static const std::regex a("<a\\b([^>]*)>([\\s\\S]*?)</a>", std::regex::icase);
  std::vector<Link> out;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), a); it != std::sregex_iterator(); ++it) {
    auto at = detail::attrs((*it)[1]);
    if (!at.count("href")) continue;
    out.push_back({at["href"], detail::strip_tags((*it)[2])});
  }
  return out;
}

std::string address(const std::string& href) {
  std::string out;
  for (unsigned char c : kaltest::utf8_of(href)) {
    if (c > 0x20 && c < 0x7F && c != '#') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += "%20";
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string form_body(const Params& fields) {
  std::string body;
  for (const auto& [k, v] : fields) {
    if (!body.empty()) body += '&';
    body += kal::pages::url_encode(k) + "=" + kal::pages::url_encode(v);
  }
  return body;
}

std::string code_of(const std::string& body) {
  std::smatch m;
  return std::regex_search(body, m, std::regex("sess_code=([0-9a-f]{32})")) ? std::string(m[1]) : std::string();
}

std::string enter(e2e::Server& srv) {
  const std::string caption = kaltest::utf8_of("Rozpocznij pracę");
  return code_of(srv.post("/login.htm", "sess_code=&action=" + kal::pages::percent_encode(caption)).body);
}

std::string log_in(e2e::Server& srv, const std::string& user, const std::string& password) {
  return code_of(
      srv.post("/login.htm", "sess_code=&" + form_body({{"user_name", user}, {"user_pass", password}})).body);
}

const std::string& Tab::open(const std::string& path, const Params& fields) {
  Params all = fields;
  all.emplace_back("sess_code", code_);
  return take(srv_->get("/" + path + "?" + form_body(all)));
}

const std::string& Tab::follow(const std::string& part) {
  for (const Link& l : links(page_))
    if (l.href.find(part) != std::string::npos) return go(l.href);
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
  auto all = forms(page_);
  Form* form = nullptr;
  for (Form& f : all)
    if (!form && f.has_button(name, caption)) form = &f;
  if (!form) {
    ADD_FAILURE() << "no button '" << caption << "' on the page:\n" << page_;
    return page_;
  }
  for (const auto& [field, value] : typed) type_into(*form, field, value);
  Params fields;
  bool pressed = false;
  std::string action = form->action;
  for (const Control& c : form->controls) {
    if (c.type == "submit" || c.type == "image") {
      if (pressed || c.value != caption || (!name.empty() && c.name != name)) continue;
      pressed = true;
      if (!c.formaction.empty()) action = c.formaction;
      if (c.type == "image") {
        fields.emplace_back(c.name + ".x", "1");
        fields.emplace_back(c.name + ".y", "1");
      } else {
        fields.emplace_back(c.name, c.value);
      }
    } else if (c.type == "checkbox" || c.type == "radio") {
      if (c.checked) fields.emplace_back(c.name, c.value);
    } else {
      fields.emplace_back(c.name, c.value);
    }
  }
  const std::string target = action.empty() ? "/p.htm" : "/" + address(action);
  if (form->method == "post") return take(srv_->post(target, form_body(fields)));
  return take(srv_->get(target + (target.find('?') == std::string::npos ? "?" : "&") + form_body(fields)));
}

std::string Tab::value(const std::string& name) const {
  for (const Form& f : forms(page_))
    if (const Control* c = f.field(name)) {
      if (c->type != "checkbox" && c->type != "radio") return c->value;
      for (const Control& o : f.controls)
        if (o.name == name && o.checked) return o.value;
    }
  return "";
}

bool Tab::red() const {
  const std::string low = lower(page_);
  return low.find("color=\"red\"") != std::string::npos || low.find("color=red>") != std::string::npos;
}

std::string Tab::body() const {
  const std::size_t at = page_.find("</nav>");
  return at == std::string::npos ? page_ : page_.substr(at + 6);
}

const std::string& Tab::go(const std::string& href) {
  return take(srv_->get(href.rfind("/", 0) == 0 ? address(href) : "/" + address(href)));
}

const std::string& Tab::take(const e2e::HttpReply& r) {
  status_ = r.status;
  page_ = kaltest::page_text(r.body);
  return page_;
}

void Tab::type_into(Form& form, const std::string& name, const std::string& value) {
  bool done = false;
  for (Control& c : form.controls) {
    if (c.name != name) continue;
    if (c.type == "text" || c.type == "password" || c.type == "textarea") {
      if (!done) c.value = value, done = true;
    } else if (c.type == "select") {
      if (!done && std::find(c.options.begin(), c.options.end(), value) == c.options.end())
        ADD_FAILURE() << "the list '" << name << "' has no option '" << value << "'";
      if (!done) c.value = value, done = true;
    } else if (c.type == "radio") {
      c.checked = c.value == value;
      done = done || c.checked;
    } else if (c.type == "checkbox" && c.value == value) {
      c.checked = true, done = true;
    }
  }
  if (!done) ADD_FAILURE() << "no field '" << name << "' to type '" << value << "' into";
}

namespace detail {

template <class T>
void take_table(const e2e::Server& srv, const char* name, Snapshot& out) {
  std::string key;
  bool first = true;
  vtab_meta<T>::for_each_field([&](auto f) {
    if (first) key = decltype(f)::name(), first = false;
  });
  auto& table = out[name];
  for (auto& r : kal::records<T>(srv.file(std::string("dat/") + name + ".dat"))) {
    std::string k = r[key];
    for (int n = 2; table.count(k); ++n) k = r[key] + "#" + std::to_string(n);
    table[k] = std::move(r);
  }
}

}  // namespace detail

Snapshot snapshot(const e2e::Server& srv) {
  Snapshot s;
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
    const auto& a = before.count(t) ? before.at(t) : none;
    const auto& b = after.count(t) ? after.at(t) : none;
    std::set<std::string> keys;
    for (const auto& [k, _] : a) keys.insert(k);
    for (const auto& [k, _] : b) keys.insert(k);
    std::vector<std::string> ordered(keys.begin(), keys.end());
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
      key = l.substr(table.size() + 1, l.find(']') - table.size() - 1);
      ++n;
    }
  return n == 1 ? key : "";
}

}  // namespace kal::tabs

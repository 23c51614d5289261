// The bodies of tests/kal_pages.hpp, compiled once for every test program.
#include "tests/kal_pages.hpp"

#include <sodium.h>

namespace kal::pages {

namespace {

// The bytes with every byte that keep() refuses as "%" and two hexadecimal
// digits.
template <class Keep>
std::string escaped_but(const std::string& bytes, Keep keep) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (keep(c)) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      // The buffer holds "%", two digits and the terminating NUL, so byte 0xC5 becomes "%C5".
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

std::string percent_encode(const std::string& bytes) {
  // Only ASCII letters, digits, "-", "_" and "." pass unescaped, so a space becomes "%20" and
  // never "+"; "a b" gives "a%20b".
  return escaped_but(bytes, [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.'; });
}

std::string url_encode(const std::string& text) {
  // When the recode gives no value, the text's own bytes are escaped as they are; "ó" recoded to
  // UTF-8 C3 B3 gives "%C3%B3".
  return percent_encode(kaltest::recode("CP1250", "UTF-8", text).value_or(text));
}

std::string read_file(const std::string& path) {
  // Binary mode keeps each "\r\n" intact, which the setting helpers rely on when they look for
  // '\r'; a file that cannot be opened gives "".
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string settings_with(const std::vector<std::pair<std::string, std::string>>& values) {
  std::string s = read_file(KAL_SOURCE_DIR "/data/ustawienia.txt");
  for (const auto& [key, value] : values) {
    // The key must follow a newline and be followed by a space, so a key on the file's very first
    // line is never found and gets appended instead.
    const std::size_t at = s.find("\n" + key + " ");
    if (at == std::string::npos) {
      s += key + " " + value + "\r\n";
      continue;
    }
    // Skips the newline, the key and the space: with "Abc" found at 10, the value starts at 15.
    const std::size_t start = at + 1 + key.size() + 1;
    // The value runs to the next '\r'; with none left, npos minus start clamps the replace to the
    // end of the file.
    s.replace(start, s.find('\r', start) - start, value);
  }
  return s;
}

std::string setting_of(const std::string& file_path, const std::string& key) {
  const std::string file = read_file(file_path);
  const std::size_t at = file.find("\n" + key + " ");
  if (at == std::string::npos) return key;
  // The same offset as in settings_with: the newline and the space add 2.
  const std::size_t start = at + key.size() + 2;
  return file.substr(start, file.find('\r', start) - start);
}

// A line whose first field is a repeated Id overwrites the earlier record; a blank line yields no
// fields and is skipped.
std::map<unsigned, std::vector<std::string>> records(const std::string& file) {
  std::map<unsigned, std::vector<std::string>> out;
  // A quoted text, with doubled quotes inside kept as they stand, or any run of non-space bytes,
  // so a trailing '\r' separates nothing.
  const std::regex field("'((?:[^']|'')*)'|(\\S+)");
  // Starts after the first line; with no newline at all, npos + 1 wraps to 0 and the loop below
  // never runs.
  std::size_t start = file.find('\n') + 1;
  while (start > 0 && start < file.size()) {
    std::size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    const std::string line = file.substr(start, end - start);
    std::vector<std::string> fields;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), field); it != std::sregex_iterator(); ++it)
      fields.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    if (!fields.empty()) out[static_cast<unsigned>(std::stoul(fields[0]))] = fields;
    start = end + 1;
  }
  return out;
}

std::string char_of_reference(const std::string& digits) {
  char* end = nullptr;
  const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
  // "x105" reads 0x105 = 261 in base 16; "261" reads the same in base 10.
  const unsigned long code = std::strtoul(digits.c_str() + (hex ? 1 : 0), &end, hex ? 16 : 10);
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  std::string utf8;
  // Two-byte UTF-8: 261 gives 0xC0|(261>>6) = 0xC4 and 0x80|(261&0x3F) = 0x85.
  if (code < 0x800) {
    utf8 = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
  } else if (code < 0x10000) {
    utf8 = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
            static_cast<char>(0x80 | (code & 0x3F))};
  }
  // A code of 0x10000 or more leaves utf8 empty and so always falls through to the decimal
  // reference.
  if (const auto win = kaltest::recode("UTF-8", "CP1250", utf8); win && !utf8.empty()) return *win;
  // Always decimal, even for a hex reference: "x4E2D" gives "&#20013;" when it has no Windows-1250
  // byte.
  return "&#" + std::to_string(code) + ";";
}

std::string html_unescape(const std::string& text) {
  static const std::pair<const char*, char> named[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'},
                                                       {"apos", '\''}, {"nbsp", '\xA0'}};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A reference is only taken when its ';' lies at most 8 bytes after the '&'; "&amp;" has it at
    // 4, and longer runs are copied byte by byte.
    const std::size_t semi = text[i] == '&' ? text.find(';', i) : std::string::npos;
    if (semi == std::string::npos || semi - i > 8) {
      out += text[i];
      continue;
    }
    const std::string ref = text.substr(i + 1, semi - i - 1);
    bool done = false;
    // Needs a character after "#", so "&#;" is neither numeric nor named and its '&' is kept.
    if (ref.size() > 1 && ref[0] == '#') {
      out += char_of_reference(ref.substr(1));
      done = true;
    }
    for (const auto& [n, c] : named)
      if (!done && ref == n) out += c, done = true;
    // On an unknown name only the '&' is copied and scanning resumes at the next byte; otherwise i
    // jumps to the ';', which the loop's ++i passes.
    if (!done) out += text[i];
    else i = semi;
  }
  return out;
}

Params form_fields(const std::string& page) {
  Params out;
  const std::regex tag("<(/?)(form|input|select|option|textarea)\\b([^>]*)>", std::regex::icase);
  // A bare attribute such as "checked" matches with no value, so its name still lands in the map
  // with an empty value, which count() below tests.
  const std::regex attr("([A-Za-z_]+)(?:\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+)))?");
  auto attrs = [&](const std::string& text) {
    std::map<std::string, std::string> a;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), attr); it != std::sregex_iterator(); ++it) {
      std::string name = (*it)[1];
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // A repeated attribute keeps its last value.
      a[name] = html_unescape((*it)[2].matched ? (*it)[2] : (*it)[3].matched ? (*it)[3] : (*it)[4]);
    }
    return a;
  };
  bool in_form = false;
  std::string select;  // the list being read
  std::string first, chosen;
  bool any = false, picked = false;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator(); ++it) {
    const bool closing = (*it)[1].length() > 0;
    std::string kind = (*it)[2];
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (kind == "form") {
      // The first "</form>" inside a form ends the scan, so only the first form's fields are read;
      // a stray closing tag before any form does nothing.
      if (closing && in_form) break;
      in_form = !closing;
      continue;
    }
    if (!in_form) continue;
    auto a = attrs((*it)[3]);
    if (kind == "input" && !closing) {
      std::string type = a.count("type") ? a["type"] : "text";
      for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Also inserts an empty "name" entry; an input without a name sends nothing.
      if (a["name"].empty()) continue;
      // Submit buttons, unticked boxes and other types are left out, matching a post with no
      // button pressed.
      if (type == "text" || type == "hidden" || ((type == "radio" || type == "checkbox") && a.count("checked")))
        out.emplace_back(a["name"], a["value"]);
    } else if (kind == "select") {
      if (!closing) {
        // Each list starts with no option seen and none selected.
        select = a["name"], any = picked = false;
      } else if (!select.empty() && any) {
        out.emplace_back(select, picked ? chosen : first);
        select.clear();
      }
    } else if (kind == "option" && !closing && !select.empty()) {
      if (!any) first = a["value"], any = true;
      // Only the first option marked selected counts.
      if (a.count("selected") && !picked) chosen = a["value"], picked = true;
    } else if (kind == "textarea" && !closing) {
      const std::size_t from = static_cast<std::size_t>(it->position() + it->length());
      // The text runs up to the next "</"; with none, substr clamps it to the rest of the page.
      const std::size_t to = page.find("</", from);
      std::string text = page.substr(from, to - from);
      // Drops one leading newline, as browsers do after the opening tag.
      if (!text.empty() && text[0] == '\n') text.erase(0, 1);
      out.emplace_back(a["name"], html_unescape(text));
    }
  }
  return out;
}

namespace {

// An address of a page (the program's text) as a browser sends it: its
// own escapes kept, other characters as UTF-8, escaped.
std::string percent_encode_text(const std::string& href) {
  // Printable ASCII other than '#' is kept, so escapes already in the address survive; "ł" as
  // UTF-8 C5 82 becomes "%C5%82" and '#' becomes "%23".
  return escaped_but(kaltest::utf8_of(href), [](unsigned char c) { return c > 0x20 && c < 0x7F && c != '#'; });
}

// A name or value as the list of what a form showed writes it: its UTF-8
// bytes, every byte but a letter, a digit, "_" and "." as "%" and two
// hexadecimal digits.
std::string shown_escaped(const std::string& win1250) {
  // Unlike percent_encode, '-' is escaped here: "n-1" gives "n%2D1".
  return escaped_but(kaltest::utf8_of(win1250), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.'; });
}

// The entries of a list (separated by ",").
std::vector<std::string> shown_entries(const std::string& list) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = list.find(',', from);
    // An empty list gives one empty entry, and "a,,b" gives three with an empty middle.
    out.push_back(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return out;
}

}  // namespace

std::string form_carrier(const std::string& page, const Params& fields) {
  // (Found without regular expressions, which a page of megabytes would
  // exhaust.)
  static const std::string kList = "NAME=\"form_shown\" VALUE=\"";
  std::string best;
  std::size_t best_count = 0;
  for (std::size_t at = page.find(kList); at != std::string::npos; at = page.find(kList, at + 1)) {
    const std::size_t from = at + kList.size(), to = page.find('"', from);
    if (to == std::string::npos) break;
    const std::string list = page.substr(from, to - from);
    std::set<std::string> offered;
    for (const std::string& e : shown_entries(list)) {
      // Offers start with an escaped "="; the name runs to the first ':' or '~', so "%3Dn_61:x"
      // offers "n_61".
      if (e.rfind("%3D", 0) != 0) continue;
      const std::size_t mark = e.find_first_of(":~", 3);
      if (mark != std::string::npos) offered.insert(e.substr(3, mark - 3));
    }
    std::size_t count = 0;
    for (const auto& [name, value] : fields) count += offered.count(shown_escaped(name));
    // Strictly greater keeps the first form on a tie; starting at 0, a list offering none of the
    // names is never chosen.
    if (count > best_count) best = list, best_count = count;
  }
  if (best.empty()) return "";
  // The list's own '%' escapes are escaped again, so the server decodes back to the list as the
  // page showed it.
  std::string out = "&form_shown=" + percent_encode(best);
  std::set<std::string> typed;
  // Typed names are kept here so that their shown values are not sent a second time.
  for (const auto& [name, value] : fields) typed.insert(shown_escaped(name));
  // The form's other controls as it showed them: "name:value" a field or a
  // list, "name^value" a box shown ticked (one the post left out would be
  // one its user unticked); records' stamps ("#"), the page's facts ("@"),
  // offers ("=") and controls that send nothing are no controls sent.
  for (const std::string& e : shown_entries(best)) {
    const std::size_t mark = e.find_first_of(":^");
    if (mark == std::string::npos || mark == 0 || e.rfind("%23", 0) == 0 || e.rfind("%40", 0) == 0 ||
        e.rfind("%3D", 0) == 0 || e.find_first_of("~!*") < mark || typed.count(e.substr(0, mark)))
      continue;
    // Name and value are already escaped in the list and go into the body as they stand: "box^1"
    // gives "&box=1".
    out += "&" + e.substr(0, mark) + "=" + e.substr(mark + 1);
  }
  return out;
}

std::string firms_file(const std::vector<std::pair<unsigned, std::string>>& firms) {
  std::string f = kHead;
  for (const auto& [id, name] : firms)
    f += " " + std::to_string(id) + " '" + name + "' '' '' '' '' '' '' '' '' '' '' '' '' '' 1 0 1700000000 0\r\n";
  return f;
}

Site::Site(std::vector<std::pair<std::string, std::string>> files, std::vector<std::string> env) {
  e2e::Server::Options o;
  o.files = std::move(files);
  o.env = std::move(env);
  srv_ = std::make_unique<e2e::Server>(o);
}

Site::~Site() {
  // The server is stopped only if it is still running.
  if (srv_->running()) srv_->stop();
}

bool Site::start(const std::string& user, const std::string& password) {
  if (!srv_->start()) return false;
  // With no user, the login page's entry button is used instead of a name and password.
  return user.empty() ? enter() : log_in(user, password);
}

bool Site::log_in(const std::string& user, const std::string& password) {
  const e2e::HttpReply r =
      srv_->post("/login.htm", "sess_code=&user_name=" + url_encode(user) + "&user_pass=" + url_encode(password));
  // The page is kept even when no session code comes back, so a test can show why.
  last_ = page_text(r.body);
  return take_code(r.body);
}

bool Site::enter() {
  // The button's value is its label, read from the program's own settings.
  const e2e::HttpReply r = srv_->post("/login.htm", "sess_code=&action=" + url_encode(setting("Wejscie_text")));
  last_ = page_text(r.body);
  return take_code(r.body);
}

std::string Site::setting(const std::string& key) const { return setting_of(srv_->file("ustawienia.txt"), key); }

std::string Site::post(const Params& fields, const std::string& path) {
  std::string body = "sess_code=" + code_;
  // The session code is hex and goes unescaped; each name and value is recoded to UTF-8 and
  // escaped.
  for (const auto& [k, v] : fields) body += "&" + url_encode(k) + "=" + url_encode(v);
  const e2e::HttpReply r = srv_->post(path, body);
  last_status_ = r.status;
  last_ = page_text(r.body);
  return last_;
}

std::string Site::post_on_form(const Params& open, const Params& fields, const std::string& path) {
  std::string page = last_;
  // With open empty, the form comes from the last page given, which is already page_text.
  if (!open.empty()) page = get(path, open);
  std::string body = "sess_code=" + code_;
  for (const auto& [k, v] : fields) body += "&" + url_encode(k) + "=" + url_encode(v);
  // Appended after the typed fields; form_carrier leaves out the names already typed.
  body += form_carrier(page, fields);
  const e2e::HttpReply r = srv_->post(path, body);
  last_status_ = r.status;
  last_ = page_text(r.body);
  return last_;
}

std::string Site::follow(const Params& open, const std::string& part, const std::string& path) {
  const std::string page = get(path, open);
  std::string upper = page;
  // toupper keeps the length, so positions found in the upper-case copy index the page itself.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::size_t at = upper.find("HREF=\""); at != std::string::npos; at = upper.find("HREF=\"", at + 1)) {
    const std::size_t from = at + 6, to = page.find('"', from);
    if (to == std::string::npos) break;
    // Unescaped so "&amp;" in the address becomes '&' before it is sent.
    const std::string href = html_unescape(page.substr(from, to - from));
    if (href.find(part) == std::string::npos) continue;
    const e2e::HttpReply r = srv_->get("/" + percent_encode_text(href));
    last_status_ = r.status;
    last_ = page_text(r.body);
    return last_;
  }
  // With no link, last_status_ keeps its previous value.
  last_.clear();
  return last_;
}

std::string Site::post_utf8(const Params& fields, const std::string& path) {
  std::string body = "sess_code=" + code_;
  // No recode: the bytes are escaped exactly as given.
  for (const auto& [k, v] : fields) body += "&" + percent_encode(k) + "=" + percent_encode(v);
  const e2e::HttpReply r = srv_->post(path, body);
  last_status_ = r.status;
  // last_ is left untouched; the raw body is returned.
  return r.body;
}

std::string Site::get(const std::string& path, const Params& fields) {
  std::string query = "sess_code=" + code_;
  for (const auto& [k, v] : fields) query += "&" + url_encode(k) + "=" + url_encode(v);
  const e2e::HttpReply r = srv_->get(path + "?" + query);
  last_status_ = r.status;
  last_ = page_text(r.body);
  return last_;
}

std::string Site::dat(const std::string& table) const { return read_file(srv_->file("dat/" + table + ".dat")); }

std::string Site::file(const std::string& name) const { return read_file(srv_->file(name)); }

std::string Site::log() const { return srv_->log(); }

bool Site::take_code(const std::string& body) {
  std::smatch m;
  // Takes the first 32 lower-case hex digits after "sess_code="; on failure the previous code
  // stays.
  if (!std::regex_search(body, m, std::regex("sess_code=([0-9a-f]{32})"))) return false;
  code_ = m[1];
  return true;
}

std::string users_file(const std::vector<UserRow>& users, HashCost cost) {
  // Replaces the global page manager for the table's insert and save, and deletes it again below.
  _pagemgr = pagemgr_new();
  for (const UserRow& u : users) {
    Users row{};
    row.Id = u.id;
    row.user_name = u.name;
    row.created_time = 1700000000;
    row.Id_User_types = u.type;
    char hash[crypto_pwhash_STRBYTES] = {};
    // When libsodium fails to start or to hash, the row keeps the value-initialised password.
    if (cost == HashCost::least && sodium_init() >= 0 &&
        crypto_pwhash_str(hash, u.password, std::strlen(u.password), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) == 0)
      row.user_passwd = hash;
    Users_tab_insert(_pagemgr->_Users_tab, &row);
    // Runs after the insert, once the row with u.id is in the table.
    if (cost == HashCost::program) users_set_password(u.id, u.password);
  }
  kal::TextOut out;
  Users_tab_save(out, _pagemgr->_Users_tab);
  pagemgr_delete(&_pagemgr);
  // The saved text is converted by text_to_disk before it is returned.
  return kal::text_to_disk(out.text());
}

}  // namespace kal::pages

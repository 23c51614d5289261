// One way to write a record from a form.  A page stores what its user typed
// through the glue's save (kal::glue<T>::save_typed, mgs_T_update,
// mgs_T_update_F: only the fields the request typed), and a value it
// computed from them or an action set through a call named for that
// (set_by_action, the mgs_T_upd_F members).  These tests read
// the page modules and fail on any other write of a stored field, and on a
// named call that takes its value straight from a request variable: both
// would store a field its user never changed over a colleague's change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The source without its comments, string and character literals (each
// literal kept as an empty pair of quotes), line breaks kept.
std::string code_of(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      out += '\n';
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
        if (text[i] == '\n') out += '\n';
      ++i;
    } else if (c == '"' || c == '\'') {
      // A raw string literal R"(...)".
      if (c == '"' && i > 0 && text[i - 1] == 'R') {
        const std::size_t open = text.find('(', i);
        const std::string close = ")" + text.substr(i + 1, open - i - 1) + "\"";
        const std::size_t end = text.find(close, open);
        for (std::size_t k = i; k < end && k < text.size(); ++k)
          if (text[k] == '\n') out += '\n';
        i = end == std::string::npos ? text.size() : end + close.size() - 1;
        out += "\"\"";
        continue;
      }
      for (++i; i < text.size() && text[i] != c; ++i)
        if (text[i] == '\\') ++i;
      out += c;
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

struct Finding {
  std::string file;
  int line;
  std::string what;
};

// The page modules: every source under mages/ but the glue's own.
std::vector<fs::path> page_sources() {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(KAL_SOURCE_DIR) / "mages")) {
    const std::string ext = e.path().extension().string();
    const std::string name = e.path().filename().string();
    if ((ext == ".cpp" || ext == ".hpp") && name != "glue.hpp" && name != "glue_impl.hpp") out.push_back(e.path());
  }
  return out;
}

int line_at(const std::string& code, std::size_t at) {
  int line = 1;
  for (std::size_t i = 0; i < at && i < code.size(); ++i) line += code[i] == '\n';
  return line;
}

// The statement around at: from the end of the one before to its ';'.
std::string statement_at(const std::string& code, std::size_t at) {
  const std::size_t from = code.find_last_of(";{}", at);
  const std::size_t to = code.find(';', at);
  return code.substr(from == std::string::npos ? 0 : from + 1, (to == std::string::npos ? code.size() : to) -
                                                                     (from == std::string::npos ? 0 : from + 1));
}

std::vector<Finding> findings_in(const std::string& file, const std::string& text) {
  // Writes of a stored field that go around the glue's save and its named
  // calls: the table's own updates, the glue's inner setters.
  static const std::regex raw(R"(\b\w+_tab_update_\w+\s*\(|\bops::update\s*\(|\bset_field\s*<|\bput_field\s*[<(]|\bupdate_carried\s*\()");
  // The named calls, and what reads a request variable.
  static const std::regex named(R"(\bset_computed\s*<|\bset_by_action\s*<|\bmgs_\w+_upd_\w+\s*\()");
  static const std::regex request(
      R"(\b(var_[szigtclq]|var_tmin|var_copy_s|get_post_or_get_s|post_s|get_s|page_s|get_page_param_\w)\s*\()");
  const std::string code = code_of(text);
  std::vector<Finding> out;
  for (auto it = std::sregex_iterator(code.begin(), code.end(), raw); it != std::sregex_iterator(); ++it)
    out.push_back({file, line_at(code, static_cast<std::size_t>(it->position())), it->str()});
  for (auto it = std::sregex_iterator(code.begin(), code.end(), named); it != std::sregex_iterator(); ++it) {
    const std::size_t at = static_cast<std::size_t>(it->position());
    // The member's own definition is no call.
    const std::string stmt = statement_at(code, at);
    if (std::regex_search(stmt, request))
      out.push_back({file, line_at(code, at), it->str() + " with a request variable's value"});
  }
  return out;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(WritePath, ThePagesWriteStoredFieldsOnlyThroughTheGluesSaveAndItsNamedCalls) {
  const std::vector<fs::path> sources = page_sources();
  ASSERT_GT(sources.size(), 50u) << "the page modules were not found under " << KAL_SOURCE_DIR;
  std::string said;
  for (const fs::path& p : sources)
    for (const Finding& f : findings_in(fs::relative(p, KAL_SOURCE_DIR).string(), read(p)))
      said += f.file + ":" + std::to_string(f.line) + ": " + f.what + "\n";
  EXPECT_EQ(said, "") << "stored fields written around the glue's save (kal::glue<T>::save_typed, mgs_T_update, "
                         "mgs_T_update_F) or a named call fed by a request variable";
}

// The reading itself: what it finds and what it passes over.
TEST(WritePath, TheReadingFindsRawWritesAndNamedCallsFedByTheRequest) {
  struct Row {
    const char* code;
    std::size_t found;
  };
  const Row rows[] = {
      {"Towary_tab_update_cena(t, ref, price);", 1},
      {"kal::glue<Towary>::set_field<&Towary::flags>(id, 1);", 1},
      {"G::put_field(s.ref, s.rec, \"numer\");", 1},
      {"kal::glue<Towary>::update_carried(id, \"\", \"\");", 1},
      {"kal::glue<Karty>::set_by_action<&Karty::Id_Zleceniodawca>(id, to_z(get_post_or_get_s(\"Id\")));", 1},
      {"mgs_Serwis_upd_Id_Firmy__klient(Id, var_z(\"Id_Firmy\"));", 1},
      {"kal::glue<Karty>::set_by_action<&Karty::suma_brutto>(id, income);", 0},
      {"mgs_Naprawy_upd_Id_Firmy__klient(Id, firm);", 0},
      {"kal::glue<Towary>::save_typed(id, \"\", \"\");", 0},
      {"// Towary_tab_update_cena(t, ref, price);", 0},
      {"app(\"set_field<x>\");", 0},
      {"/* put_field( */ int x = 0;", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(findings_in("x.cpp", r.code).size(), r.found) << r.code;
}

}  // namespace

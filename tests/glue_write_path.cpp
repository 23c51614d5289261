// One way to write a stored field: a page stores what its user typed through
// the glue's save (kal::glue<T>::save_typed, mgs_T_update, mgs_T_update_F)
// and a value an action set or the page computed through set_by_action and
// the mgs_T_upd_F members.  The compiler holds the pages to it: the table's
// changing members take a key only the glue and the database layer make,
// the glue's own setters and re-keying are private, every record a page is
// given is read-only, and the database layer's door stays closed to a page
// whatever it declares, defines or undefines first (mages/page_source.hpp,
// which every page reads before a line of its own).  These tests compile
// small pages with the command that compiles a page module (the build's
// compile_commands.json: its compiler, flags and precompiled header) and
// expect every other write of a stored field to be refused, and the glue's
// calls to pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The command that compiles the page module page (under the source
// directory) and the directory it runs in, as the build wrote them; empty
// when the build wrote none.
struct Command {
  std::string directory, line, source;
};
Command page_command(const std::string& page) {
  const std::string json = read(fs::path(KAL_BINARY_DIR) / "compile_commands.json");
  Command c;
  c.source = std::string(KAL_SOURCE_DIR) + "/" + page;
  const std::size_t file = json.find("\"file\": \"" + c.source + "\"");
  if (file == std::string::npos) return {};
  // A JSON text of the entry: its value, unescaped.
  auto text = [&](const char* key) {
    const std::string open = std::string("\"") + key + "\": \"";
    std::size_t at = json.rfind(open, file);
    if (at == std::string::npos) return std::string();
    std::string out;
    for (at += open.size(); at < json.size() && json[at] != '"'; ++at) {
      if (json[at] == '\\' && at + 1 < json.size()) ++at;
      out += json[at];
    }
    return out;
  };
  c.directory = text("directory");
  c.line = text("command");
  return c;
}

struct Compiled {
  bool ok = false;
  std::string said;
};

// Compiles the text as the page module would be compiled (syntax only).
Compiled compile_as_page(const Command& page, const std::string& name, const std::string& text) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("kal_write_path_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path src = dir / (name + ".cpp");
  std::ofstream(src) << text;
  std::string cmd = page.line;
  const std::size_t at = cmd.rfind(" -c " + page.source);
  if (at == std::string::npos) return {false, "no source in the command: " + cmd};
  cmd.replace(at, 4 + page.source.size(), " -fsyntax-only " + src.string());
  Compiled out;
  if (FILE* p = popen(("cd '" + page.directory + "' && " + cmd + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> buf;
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.said.append(buf.data(), n);
    const int status = pclose(p);
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  fs::remove(src);
  return out;
}

// What every page below starts with: the tables it writes and the glue.
constexpr const char* kPrelude = R"(#include "db/Karty.hpp"
#include "db/Towary.hpp"
#include "mages/glue_impl.hpp"
)";
constexpr const char* kParameters = "(Towary_tab* t, Towary_ref* ref, Karty_tab* k, const Karty& card)";

// The refusals: a key the page cannot make, a record it cannot change.
constexpr const char* kNoKey = "private|protected|inaccessible";
constexpr const char* kReadOnly = "read-only|const-qualified|discards qualifiers|no match for|no viable";

struct Write {
  const char* name;
  const char* body;
  const char* refused;  // what the refusal says
};

// Each a function of one page: the compiler refuses every one of them.
constexpr Write kWrites[] = {
    {"a field's update member", R"(Towary_tab_update_nazwa(t, ref, "x", {});)", kNoKey},
    {"a whole record's update", R"(Karty_tab_update(k, &card, {});)", kNoKey},
    {"a by-key update", R"(Karty_tab_upd_numer(k, card.Id, "x", {});)", kNoKey},
    {"an update with the key named", R"(Towary_tab_update_flags(t, ref, 1, vtab_write_key{});)", kNoKey},
    {"the glue's inner setter", R"(kal::glue<Towary>::put_field<1>(ref, Towary{});)", kNoKey},
    {"a key given by the glue", R"(kal::glue<Towary>::set_key(t, t->first, 5u);)", kNoKey},
    {"references moved by the glue", R"(kal::glue<Towary>::move_references<&Towary::Id_Stawki_VAT>(1, 2);)", kNoKey},
    {"a write through the record find() gives", R"(kal::glue<Towary>::find(1)->flags = 1;)", kReadOnly},
    {"a write through a query's record", R"(Towary_tab_get_Id(t, 1, VTAB_CMP_EQUAL)->flags = 1;)", kReadOnly},
    {"a write through a hit of a result list", R"(vtab_row<Towary>(ref->first)->nazwa = "x";)", kReadOnly},
    {"a write through the table's list", R"(t->first->row->flags = 1;)", kReadOnly},
    {"a write through each_by_id", R"(kal::glue<Towary>::each_by_id([](Towary& r) { r.flags = 1; });)", kReadOnly},
};

// The glue's calls, and a copy of a record changed for what a page shows.
constexpr const char* kGlueCalls = R"(
  kal::glue<Towary>::save_typed(1, "TowaryNew.", "");
  kal::glue<Towary>::save_typed_as<&Towary::marza>(1, "TowaryNew.Towary_marza", 12.5);
  kal::glue<Towary>::set_by_action<&Towary::flags>(1, 2);
  kal::glue<Towary>::set_by_action(1, &Towary::opis, "imported");
  kal::glue<Karty>::set_by_action<&Karty::numer>(card.Id, "K/1");
  if (const Towary* stored = kal::glue<Towary>::find(1)) {
    Towary shown = *stored;
    shown.flags = 3;
  }
  for (const Towary_listelem* e = t->first; e; e = e->next) (void)e->row->flags;
  (void)ref, (void)k;
)";

// The diagnostic of the compiler about a line in from..to of the source
// named src, or the error an instantiation there led to; empty when none.
std::string error_at(const std::string& said, const std::string& src, int from, int to) {
  std::istringstream in(said);
  const std::regex at(std::regex_replace(src, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                      R"(:(\d+):\d+:\s*(error: .*|required from here))");
  bool instantiated = false;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, at)) {
      const int n = std::stoi(m[1]);
      if (n < from || n > to) continue;
      if (m[2].str().rfind("error:", 0) == 0) return m[2];
      instantiated = true;
    } else if (instantiated && line.find("error: ") != std::string::npos) {
      return line.substr(line.find("error: "));
    }
  }
  return "";
}

TEST(WritePath, APageCompilesWritesOfStoredFieldsOnlyThroughTheGlue) {
  const Command page = page_command("mages/goods/mgs_Towary_typy.cpp");
  ASSERT_FALSE(page.line.empty()) << "no command of a page module in " << KAL_BINARY_DIR << "/compile_commands.json";

  // Every raw write in a function of its own, its lines noted.
  std::string writes = kPrelude;
  std::vector<std::pair<int, int>> lines;
  for (const Write& w : kWrites) {
    const int first = static_cast<int>(std::count(writes.begin(), writes.end(), '\n')) + 1;
    writes += "void write_" + std::to_string(lines.size()) + kParameters + " {\n  " + w.body + "\n}\n";
    lines.emplace_back(first, first + 2);
  }
  // The database layer's door: read as it is, read with the macro a page
  // could undo (a check of a macro alone is none), and its maker of keys
  // declared by the page itself.
  const std::string with_door = "#include \"db/vtab_write.hpp\"\nvoid write" + std::string(kParameters) +
                                " {\n  Towary_tab_update_nazwa(t, ref, \"x\", vtab_writer());\n}\n";
  const std::string door = kPrelude + with_door;
  const std::string door_undefined = "#undef KAL_PAGE_SOURCE\n" + door;
  const std::string own_maker = std::string(kPrelude) + "vtab_write_key vtab_writer();\nvoid write" + kParameters +
                                " {\n  Towary_tab_update_nazwa(t, ref, \"x\", vtab_writer());\n}\n";
  const std::string glue = std::string(kPrelude) + "void write" + kParameters + " {" + kGlueCalls + "}\n";
  auto raw = std::async(std::launch::async, compile_as_page, page, "raw_writes", writes);
  auto through_door = std::async(std::launch::async, compile_as_page, page, "database_door", door);
  auto through_door_undefined =
      std::async(std::launch::async, compile_as_page, page, "database_door_undefined", door_undefined);
  auto through_own_maker = std::async(std::launch::async, compile_as_page, page, "own_key_maker", own_maker);
  auto through_glue = std::async(std::launch::async, compile_as_page, page, "glue_calls", glue);

  const Compiled c = raw.get();
  EXPECT_FALSE(c.ok);
  const std::string src = (fs::path(::testing::TempDir()) / ("kal_write_path_" + std::to_string(getpid())) /
                           "raw_writes.cpp").string();
  for (std::size_t i = 0; i < std::size(kWrites); ++i) {
    const std::string error = error_at(c.said, src, lines[i].first, lines[i].second);
    EXPECT_NE(error, "") << kWrites[i].name << " compiles: a page writes a stored field around the glue\n" << c.said;
    if (!error.empty()) {
      EXPECT_TRUE(std::regex_search(error, std::regex(kWrites[i].refused)))
          << kWrites[i].name << " is refused for another reason: " << error;
    }
  }

  for (auto* door_read : {&through_door, &through_door_undefined}) {
    const Compiled d = door_read->get();
    EXPECT_FALSE(d.ok) << "a page includes the database layer's door";
    EXPECT_NE(d.said.find("glue's calls"), std::string::npos) << d.said;
  }
  const Compiled m = through_own_maker.get();
  EXPECT_FALSE(m.ok) << "a page makes a write key with the database layer's maker, declared by itself";
  EXPECT_TRUE(std::regex_search(m.said, std::regex("vtab_writer.*(ambiguous|deleted)"))) << m.said;

  const Compiled g = through_glue.get();
  EXPECT_TRUE(g.ok) << "the glue's calls do not compile in a page:\n" << g.said;
}

}  // namespace

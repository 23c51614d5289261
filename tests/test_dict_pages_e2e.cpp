// The dictionary pages through the real kalmitor program, with the table
// files as the oracle: payment forms, units, VAT rates and goods types each
// take a new record, refuse its name a second time (with a link to the
// record), refuse a blank name, keep the name on an edit, and delete it.  An
// entry of any dictionary that a record names is not deleted (the page says
// in red what names it); a new entry never takes an Id that a record names
// or that a form on screen may still hold, and such a form stores nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/kal_e2e.hpp"
#include "tests/kal_tabs.hpp"
#include "tests/kal_testutil.hpp"

namespace {

using kal::e2e::HttpReply;
using kal::e2e::Server;
using Params = std::vector<std::pair<std::string, std::string>>;

// The pages are UTF-8, the program's texts (and this file's literals)
// Windows-1250.
std::string convert(const std::string& s, bool to_page) {
  return (to_page ? kaltest::recode("CP1250", "UTF-8", s) : kaltest::recode("UTF-8", "CP1250", s)).value_or(s);
}

std::string url_encode(const std::string& text) {
  std::string out;
  for (unsigned char c : convert(text, true)) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

#define HEAD "KALMITOR 1.0 http://kalmitor.example/\r\n"

// Records that name entries of the dictionaries: goods of rate 1, type 1 and
// unit 1; a sale of payment form 2 issued by repairer 1; a repair of kind 4,
// repairer 1 and receiving employee 1 in the colour "czerwony"; equipment of
// frame number "R-1", engine number "S-1" and that colour; a trip by means of
// transport 1 and one by the means of transport 7, deleted long ago.  Each
// dictionary also has an entry nothing names.
const std::pair<std::string, std::string> kFiles[] = {
    {"dat/Towary.dat",
     HEAD " 1 'Olej' '' '' '' '' 10.00 10.00 20.00 12.00 3.00 '' 1 1 1 0.00 0.00 1700000000 1700000000 1700000000 0\r\n"},
    {"dat/Firmy.dat", HEAD " 1 'Nasz serwis' '' '' '' '' '' '' '' '' '' '' '' '' '' 1 1 0 0\r\n"
                      " 2 'Klient detaliczny' '' '' '' '' '' '' '' '' '' '' '' '' '' 1 1 0 0\r\n"
                      " 5 'Jan Kowalski' '' '' '' '' '' '' '' '' '' '' '' '' '' 1 1 0 0\r\n"
                      " 6 'Anna Nowak' '' '' '' '' '' '' '' '' '' '' '' '' '' 1 1 0 0\r\n"},
    {"dat/Transakcje.dat", HEAD " 1 '1/FV/2024' 1700000000 1700000000 12.00 '' 2 1 2 1700000000 N N 0.00 1 0\r\n"},
    {"dat/Naprawy_typy.dat", HEAD " 1 'usługowa' '' '' '' '' '' '' '' '' '' '' '' 0\r\n"
                             " 2 'gwarancyjna' '' '' '' '' '' '' '' '' '' '' '' 0\r\n"
                             " 3 'przegląd' '' '' '' '' '' '' '' '' '' '' '' 0\r\n"
                             " 4 'gwarancyjna' 'Firma' '' '' '' '' '' '' '' '' '' '' 0\r\n"
                             " 5 'przegląd' 'Inna' '' '' '' '' '' '' '' '' '' '' 0\r\n"},
    {"dat/Naprawy.dat", HEAD " 1 '1/2024' 1700000000 2 4 0 0 2 '' 0 0.00 0 0 0 0 '' 0 0.00 0 1 '' 'czerwony' '' '' '' "
                        "'' '' '' '' 1\r\n"},
    {"dat/Naprawy_wykonawcy.dat", HEAD " 1 5\r\n 2 6\r\n"},
    {"dat/Naprawy_przyjmujacy.dat", HEAD " 1 5\r\n 2 6\r\n"},
    {"dat/Srodki_transportu.dat", HEAD " 1 'Bus' 'WA 1' 1.00 '' '' 0\r\n 2 'Osobowy' 'WA 2' 0.80 '' '' 0\r\n"},
    {"dat/Dojazdy.dat", HEAD " 1 0 0 0 0 0.00 1 0.00 0.00 0 0.00 '' '' 0\r\n"
                        " 2 0 0 0 0 0.00 7 0.00 0.00 0 0.00 '' '' 0\r\n"},
    {"dat/Serwis.dat", HEAD " 1 2 1 'S1' '' 'czerwony' '' '' 'WA 123' 'R-1' 'S-1' '' '' 0 0 0 0\r\n"},
    {"dat/Serwis_ramy.dat", HEAD " 1 'R-1' ''\r\n 2 'R-2' ''\r\n"},
    {"dat/Serwis_typy.dat", HEAD " 1 'S-1' ''\r\n 2 'S-2' ''\r\n"},
    {"dat/Serwis_kolory.dat", HEAD " 1 'czerwony' ''\r\n 2 'zielony' ''\r\n"},
    {"dat/Towary_rodzaje.dat", HEAD " 1 'Auto' '' 0\r\n"},
};

class DictPages : public ::testing::Test {
 protected:
  void SetUp() override {
    Server::Options o;
    o.files.assign(std::begin(kFiles), std::end(kFiles));
    srv_ = std::make_unique<Server>(o);
    ASSERT_TRUE(srv_->start()) << srv_->log();
    HttpReply r = srv_->post("/login.htm", "action=" + url_encode(setting("Wejscie_text")));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.body, m, std::regex("sess_code=([0-9a-f]{32})"))) << r.body;
    code_ = m[1];
  }
  void TearDown() override { EXPECT_EQ(srv_->stop(), 0) << srv_->log(); }

  std::string setting(const std::string& key) {
    const std::string file = read_file(srv_->file("ustawienia.txt"));
    const std::size_t at = file.find("\n" + key + " ");
    if (at == std::string::npos) return key;
    const std::size_t start = at + key.size() + 2;
    return file.substr(start, file.find('\r', start) - start);
  }

  // Posts the fields (Windows-1250 texts) to p.htm; the body in Windows-1250.
  std::string post(const Params& fields) {
    std::string body = "sess_code=" + code_;
    for (const auto& [k, v] : fields) body += "&" + url_encode(k) + "=" + url_encode(v);
    HttpReply r = srv_->post("/p.htm", body);
    EXPECT_EQ(r.status, 200);
    return convert(r.body, false);
  }
  std::string dat(const std::string& table) { return read_file(srv_->file("dat/" + table + ".dat")); }

  std::unique_ptr<Server> srv_;
  std::string code_;
};

struct Dict {
  const char* table;
  int list, neu, edit;
  const char* list_title;    // as the list shows it
  const char* extra;         // a further field of the form, or nullptr
  const char* blank_refusal; // the message for a name of blanks
  const char* exists_text;   // what follows the link when the name exists
};

const Dict kDicts[] = {
    {"Formy_platnosci", 66, 67, 68, "Formy płatności", nullptr,
     "Nazwa Formy_platnosci nie może zawierać tylko białych znaków !", " już istnieje w bazie !"},
    {"Jednostki_metryczne", 63, 64, 65, "Jednostki metryczne", nullptr, "Name can not has only white chars !",
     " już istnieje w bazie !"},
    {"Stawki_VAT", 72, 73, 74, "Stawki VAT", "procent",
     "Nazwa Stawki VAT nie może zawierać tylko białych znaków !", " już istnieje w bazie !"},
    {"Towary_typy", 75, 76, 77, "Typy towarów", "uwagi",
     "Nazwa Towary_typy nie może zawierać tylko białych znaków !", " już istnieje w bazie !"},
};

TEST_F(DictPages, NewRefusedBlankEditAndDeleteInEveryDictionary) {
  const std::string confirm = setting("Zatwierdz_button");
  for (const Dict& d : kDicts) {
    SCOPED_TRACE(d.table);
    // A new record takes the next Id after the highest in the shipped file.
    const std::string before = dat(d.table);
    unsigned highest = 0;
    static const std::regex key("\r\n (\\d+) ");
    for (auto it = std::sregex_iterator(before.begin(), before.end(), key); it != std::sregex_iterator(); ++it)
      highest = std::max(highest, static_cast<unsigned>(std::stoul((*it)[1])));
    const std::string T = d.table, n_new = "n_" + std::to_string(d.neu), n_edit = "n_" + std::to_string(d.edit),
                      id = std::to_string(highest + 1), name = "Nowa <b>ł & x";
    const std::string escaped = "Nowa &lt;b&gt;ł &amp; x";

    // The list, then its add button: an empty form.
    std::string page = post({{"n_" + std::to_string(d.list), "l"}});
    EXPECT_TRUE(has(page, d.list_title)) << page;
    EXPECT_TRUE(has(page, "p.htm?n_" + std::to_string(d.edit) + "=e&" + T + "_Id=1&")) << page;
    page = post({{n_new, setting("Dodaj_button")}});
    EXPECT_TRUE(has(page, "NAME=\"" + T + "_nazwa\" VALUE=\"\"")) << page;

    // Confirmed: in the file under the next Id; the list follows.
    Params fields = {{n_new, confirm}, {T + "_nazwa", name}};
    if (d.extra) fields.emplace_back(T + "_" + d.extra, "7");
    page = post(fields);
    std::string file = dat(T);
    const std::string record = " " + id + " '" + name + "'" + (d.extra ? " '7'" : "") + "\r\n";
    EXPECT_EQ(file, before + record);
    EXPECT_TRUE(has(page, ">" + escaped + "</A>")) << page;

    // The same name again: refused with a link to that record.
    page = post(fields);
    EXPECT_EQ(dat(T), file);
    EXPECT_TRUE(has(page, "p.htm?n_" + std::to_string(d.edit) + "=e&" + T + "_Id=" + id + "&")) << page;
    EXPECT_TRUE(has(page, escaped + "</A>")) << page;
    EXPECT_TRUE(has(page, d.exists_text)) << page;
    // The form shows what was typed.
    EXPECT_TRUE(has(page, "VALUE=\"Nowa &lt;b&gt;ł &amp; x\"")) << page;
    // A name of blanks: refused with the table's message.
    page = post({{n_new, confirm}, {T + "_nazwa", " \t "}});
    EXPECT_TRUE(has(page, d.blank_refusal)) << page;
    page = post({{n_new, confirm}, {T + "_nazwa", ""}});
    EXPECT_EQ(dat(T), file);

    // Edit: the stored record in the form; confirming it with its own name
    // is accepted, and a field the request does not carry keeps its value.
    page = post({{n_edit, "e"}, {T + "_Id", id}});
    EXPECT_TRUE(has(page, "VALUE=\"" + escaped + "\"")) << page;
    EXPECT_TRUE(has(page, "VALUE=\"" + setting("Usun_button") + "\"")) << page;
    post({{n_edit, confirm}, {T + "_Id", id}, {T + "_nazwa", name}});
    EXPECT_EQ(dat(T), file);
    if (d.extra) {
      post({{n_edit, confirm}, {T + "_Id", id}, {T + "_nazwa", name}, {T + "_" + d.extra, "8"}});
      EXPECT_TRUE(has(dat(T), " " + id + " '" + name + "' '8'\r\n")) << dat(T);
    }
    // Another record's name is accepted on the edit page.
    post({{n_edit, confirm}, {T + "_Id", id}, {T + "_nazwa", "Druga"}});
    EXPECT_TRUE(has(dat(T), " " + id + " 'Druga'")) << dat(T);

    // Deleted: gone from the file, the list shown at once.
    page = post({{n_edit, setting("Usun_button")}, {T + "_Id", id}});
    EXPECT_EQ(dat(T), before);
    EXPECT_TRUE(has(page, d.list_title));
    // An Id of -1 is a bad parameter; an Id nobody has shows nothing.
    page = post({{n_edit, "e"}, {T + "_Id", "-1"}});
    EXPECT_TRUE(has(page, "mgs_" + T + "_edit() bad page parameter " + T + "_Id='-1' !\n<br\n>")) << page;
    page = post({{n_edit, "e"}, {T + "_Id", "99"}});
    EXPECT_FALSE(has(page, "NAME=\"" + T + "_nazwa\""));
  }
}

TEST_F(DictPages, TheListFiltersByTheBeginningOfTheName) {
  for (const char* l : {"2", "K", "k"}) {
    const std::string page = post({{"n_72", "l"}, {"l", l}});
    SCOPED_TRACE(l);
    const bool digit = l[0] == '2';
    EXPECT_EQ(has(page, ">23%</A>"), digit) << page;
    EXPECT_FALSE(has(page, ">8%</A>"));
  }
  const std::string page = post({{"n_72", "l"}, {"l", ""}});
  EXPECT_TRUE(has(page, ">8%</A>"));
}

TEST_F(DictPages, AnEntryThatRecordsNameIsNotDeleted) {
  const std::string remove = setting("Usun_button"), row = setting("Usun_sp_button");
  // The delete of an entry as its page posts it: a dictionary page's edit
  // form (page, Id), or a value list's row (page, its row, the Id).
  auto dict_delete = [&](const std::string& table, int page, const char* id) -> Params {
    return {{"n_" + std::to_string(page), remove}, {table + "_Id", id}};
  };
  auto row_delete = [&](const std::string& table, int page, int n, const char* id) -> Params {
    return {{"n_" + std::to_string(page), row + std::to_string(n) + "."},
            {"Usun_Id_" + table + "." + std::to_string(n), id}};
  };
  struct Case {
    std::string table;
    Params in_use;        // the delete of an entry records name ({}: none does)
    std::string says;     // what the page then says in red
    Params unused;        // the delete of an entry nothing names
    std::string unused_line;  // its line of the file
  };
  const Case cases[] = {
      {"Formy_platnosci", dict_delete("Formy_platnosci", 68, "2"),
       "Pozycja przelew nie została usunięta: używają jej dokumenty (1) !", dict_delete("Formy_platnosci", 68, "1"),
       " 1 'gotówka'\r\n"},
      {"Jednostki_metryczne", dict_delete("Jednostki_metryczne", 65, "1"),
       "Pozycja szt. nie została usunięta: używają jej towary (1) !", {}, ""},
      {"Stawki_VAT", dict_delete("Stawki_VAT", 74, "1"), "Stawka VAT 23% nie została usunięta: mają ją towary (1) !",
       dict_delete("Stawki_VAT", 74, "2"), " 2 '8%' '8'\r\n"},
      {"Towary_typy", dict_delete("Towary_typy", 77, "1"),
       "Typ towaru Części nie został usunięty: mają go towary (1) !", dict_delete("Towary_typy", 77, "2"),
       " 2 'Usługi' ''\r\n"},
      {"Naprawy_typy", dict_delete("Naprawy_typy", 71, "4"),
       "Pozycja gwarancyjna Firma nie została usunięta: używają jej naprawy (1) !", dict_delete("Naprawy_typy", 71, "5"),
       " 5 'przegląd' 'Inna' '' '' '' '' '' '' '' '' '' '' 0\r\n"},
      {"Naprawy_wykonawcy", dict_delete("Naprawy_wykonawcy", 62, "1"),
       "Pozycja Jan Kowalski nie została usunięta: używają jej dokumenty (1), naprawy (1) !",
       dict_delete("Naprawy_wykonawcy", 62, "2"), " 2 6\r\n"},
      {"Naprawy_przyjmujacy", dict_delete("Naprawy_przyjmujacy", 80, "1"),
       "Pozycja Jan Kowalski nie została usunięta: używają jej naprawy (1) !",
       dict_delete("Naprawy_przyjmujacy", 80, "2"), " 2 6\r\n"},
      {"Srodki_transportu", dict_delete("Srodki_transportu", 221, "1"),
       "Pozycja Bus nie została usunięta: używają jej dojazdy (1) !", dict_delete("Srodki_transportu", 221, "2"),
       " 2 'Osobowy' 'WA 2' 0.80 '' '' 0\r\n"},
      {"Serwis_ramy", row_delete("Serwis_ramy", 93, 1, "1"),
       "Pozycja R-1 nie została usunięta: używają jej sprzęt (1) !", row_delete("Serwis_ramy", 93, 2, "2"),
       " 2 'R-2' ''\r\n"},
      {"Serwis_typy", row_delete("Serwis_typy", 89, 1, "1"),
       "Pozycja S-1 nie została usunięta: używają jej sprzęt (1) !", row_delete("Serwis_typy", 89, 2, "2"),
       " 2 'S-2' ''\r\n"},
      {"Serwis_kolory", row_delete("Serwis_kolory", 96, 1, "1"),
       "Pozycja czerwony nie została usunięta: używają jej sprzęt (1), naprawy (1) !",
       row_delete("Serwis_kolory", 96, 2, "2"), " 2 'zielony' ''\r\n"},
      // The goods kinds are offered on the equipment form, but no record
      // keeps them.
      {"Towary_rodzaje", {}, "", row_delete("Towary_rodzaje", 99, 1, "1"), " 1 'Auto' '' 0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string before = dat(c.table);
    if (!c.in_use.empty()) {
      const std::string page = post(c.in_use);
      EXPECT_EQ(dat(c.table), before);
      EXPECT_TRUE(has(page, "<FONT COLOR=\"RED\">\n" + c.says)) << page;
    }
    if (c.unused.empty()) continue;
    ASSERT_TRUE(has(before, c.unused_line)) << before;
    std::string after = before;
    after.erase(after.find(c.unused_line), c.unused_line.size());
    const std::string page = post(c.unused);
    EXPECT_EQ(dat(c.table), after);
    EXPECT_FALSE(has(page, "COLOR=\"RED\"")) << page;
  }
}

TEST_F(DictPages, ANewEntryNeverTakesAnIdThatARecordOrAFormOnScreenHolds) {
  using kal::tabs::Tab;
  Tab me(*srv_, code_), colleague(*srv_, kal::tabs::enter(*srv_));
  const std::string confirm = setting("Zatwierdz_button");
  // A new entry through its list's add button.
  auto add = [&](int list, const std::string& table, const std::string& name) {
    colleague.open("p.htm", {{"n_" + std::to_string(list), "l"}});
    colleague.press(setting("Dodaj_button"));
    colleague.press(confirm, {{table + "_nazwa", name}});
  };

  // A unit added and deleted: the next one does not take its Id, which a
  // form on screen may still hold.
  add(63, "Jednostki_metryczne", "kg");
  ASSERT_TRUE(has(dat("Jednostki_metryczne"), " 2 'kg'\r\n")) << colleague.body();
  colleague.open("p.htm", {{"n_65", "e"}, {"Jednostki_metryczne_Id", "2"}});
  colleague.press(setting("Usun_button"));
  add(63, "Jednostki_metryczne", "m");
  EXPECT_EQ(dat("Jednostki_metryczne"), HEAD " 1 'szt.'\r\n 3 'm'\r\n");
  // A trip names the means of transport 7, gone long ago: a new one is 8.
  add(220, "Srodki_transportu", "Van");
  EXPECT_TRUE(has(dat("Srodki_transportu"), "\r\n 8 'Van' ")) << dat("Srodki_transportu");

  // A new sale shows the payment form "blik" chosen; a colleague deletes
  // "blik" (no stored record names it) and adds "karta".
  add(66, "Formy_platnosci", "blik");
  ASSERT_TRUE(has(dat("Formy_platnosci"), " 3 'blik'\r\n")) << colleague.body();
  me.open("naprawy.htm", {{"n_6", "l"}});
  me.follow("n_3=Nowa");
  me.press("Wybierz towar");
  me.follow("Towary_transakcje_Id_Towary=1&");
  me.press("Dodaj", {{"Transakcje_Id_Formy_platnosci", "3"}});
  ASSERT_EQ(me.value("Transakcje_Id_Formy_platnosci"), "3") << me.body();
  Tab held = me;
  colleague.open("p.htm", {{"n_68", "e"}, {"Formy_platnosci_Id", "3"}});
  colleague.press(setting("Usun_button"));
  ASSERT_FALSE(has(dat("Formy_platnosci"), "blik"));

  // The sale is stored neither before nor after "karta" came: it says so in
  // red, and "karta" does not take the Id the form holds.
  const auto before = kal::tabs::snapshot(*srv_);
  me.press(confirm);
  EXPECT_EQ(kal::tabs::diff(before, kal::tabs::snapshot(*srv_)), kal::tabs::Lines{}) << me.body();
  EXPECT_TRUE(me.refused()) << me.body();
  EXPECT_TRUE(me.shows("nie ma rekordu Id=3 w tabeli Formy_platnosci")) << me.body();
  add(66, "Formy_platnosci", "karta");
  EXPECT_EQ(dat("Formy_platnosci"), HEAD " 1 'gotówka'\r\n 2 'przelew'\r\n 4 'karta'\r\n");
  const auto with_card = kal::tabs::snapshot(*srv_);
  held.press(confirm);
  EXPECT_EQ(kal::tabs::diff(with_card, kal::tabs::snapshot(*srv_)), kal::tabs::Lines{}) << held.body();
  EXPECT_TRUE(held.refused()) << held.body();
}

// An entry added and deleted, the program restarted, a new entry added: the
// new entry does not take the Id that left before the restart (the
// departures kept beside the tables are read at the start), which a form
// shown before the restart, or held in a session, may still hold.
TEST_F(DictPages, ANewEntryAfterARestartTakesNoIdThatLeftBeforeIt) {
  using kal::tabs::Tab;
  Tab t(*srv_, code_);
  const std::string confirm = setting("Zatwierdz_button"), remove = setting("Usun_button");
  struct Case {
    std::string table;
    int list, edit;
    std::string left, left_id, added;  // the entry deleted (and its Id), the one added after the restart
    std::string file;                  // the file in the end
  };
  const Case cases[] = {
      {"Jednostki_metryczne", 63, 65, "kg", "2", "m", HEAD " 1 'szt.'\r\n 3 'm'\r\n"},
      {"Formy_platnosci", 66, 68, "blik", "3", "karta", HEAD " 1 'gotówka'\r\n 2 'przelew'\r\n 4 'karta'\r\n"},
  };
  auto add = [&](const Case& c, const std::string& name) {
    t.open("p.htm", {{"n_" + std::to_string(c.list), "l"}});
    t.press(setting("Dodaj_button"));
    t.press(confirm, {{c.table + "_nazwa", name}});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    add(c, c.left);
    ASSERT_TRUE(has(dat(c.table), "\r\n " + c.left_id + " '" + c.left + "'\r\n")) << t.body();
    t.open("p.htm", {{"n_" + std::to_string(c.edit), "e"}, {c.table + "_Id", c.left_id}});
    t.press(remove);
    ASSERT_FALSE(has(dat(c.table), "'" + c.left + "'")) << t.body();
  }
  ASSERT_EQ(srv_->stop(), 0) << srv_->log();
  ASSERT_TRUE(srv_->restart()) << srv_->log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    add(c, c.added);
    EXPECT_EQ(dat(c.table), c.file) << t.body();
  }
}

}  // namespace

/*
 * Builds name maps of the goods, VAT rates, goods types and units once, when a Run is made, so
 * each imported line is looked up in a map and not found by walking a table. Entries that are
 * missing are inserted into the in-memory tables under the highest Id + 1 and added to the maps,
 * and flags record which dictionaries grew. save then writes those dictionaries and the goods
 * table, and gathers the files it could not write into one message. heartbeat(line) shares
 * last_line with the Run constructor, which resets it at the start of each run.
 */
#include "mages/goods/mgs_Towary_import.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>

#include "db/Jednostki_metryczne.hpp"
#include "db/Stawki_VAT.hpp"
#include "db/Towary_typy.hpp"
#include "mages/glue.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/serv.hpp"

namespace kal::goods_import {

namespace {

// The percentage a text gives, read as the C library's atoi reads a number:
// blanks, then digits up to the first other byte ("23.0", "23 %" and "023%"
// give "23"); a fraction after a point or a comma is kept when it is not
// zero ("7,50" gives "7.5", never 7).  "" when the text starts with no digit
// ("zw").
std::string percent_key(const std::string& text) {
  // Leading blanks are skipped. A first byte that is no digit ("zw", "-5") gives "", so such a
  // text never matches by percentage.
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos || text[i] < '0' || text[i] > '9') return "";
  std::string whole;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (!(whole.empty() && text[i] == '0')) whole += text[i];
  if (whole.empty()) whole = "0";
  std::string fraction;
  // The fraction is read only when a digit follows the point or comma, so "23." gives "23".
  // Trailing zeros are then trimmed: "7,50" gives "7.5" and "23.00" gives "23".
  if (i + 1 < text.size() && (text[i] == '.' || text[i] == ',') && text[i + 1] >= '0' && text[i + 1] <= '9')
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) fraction += text[i];
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? whole : whole + "." + fraction;
}

// Fills a map of name -> Id in table order, the first record of a name kept.
template <class Tab, class Key>
void index(const Tab* tab, std::unordered_map<std::string, uint32_t>& map, Key&& key) {
  // A missing table leaves the map unchanged. emplace never overwrites, so the first record of a
  // key wins.
  if (!tab) return;
  for (auto* e = tab->first; e; e = e->next)
    if (e->row) map.emplace(key(*e->row), e->row->Id);
}

// A new dictionary record under the highest Id + 1; its Id, 0 when it
// cannot be added.
template <class T, class Fill>
uint32_t add_entry(int (*max_id)(typename vtab_meta<T>::tab*, uint32_t*), int (*insert)(typename vtab_meta<T>::tab*, const T*),
                   const char* table, const std::string& name, Fill&& fill) {
  auto* tab = glue_root<T>::tab();
  if (!tab) return 0;
  uint32_t max = 0;
  // max starts at 0, so if max_id leaves it untouched the new Id is 1.
  max_id(tab, &max);
  T r{};
  r.Id = max + 1;
  fill(r);
  // A table whose highest Id is UINT32_MAX wraps max + 1 to 0, and that is refused here.
  if (r.Id == 0 || insert(tab, &r) != 0) {
    std::printf("goods import: the %s entry '%s' could not be added\n", table, name.c_str());
    return 0;
  }
  return r.Id;
}

// Used only in save's failure message, for example MGS_DATA_PATH + "/Towary.dat".
std::string file_of(const char* table) { return std::string(MGS_DATA_PATH) + "/" + table + ".dat"; }

}  // namespace

namespace {
// The line of the last beat; none at the start of a run, so that its line 0
// beats too, whatever the run before it did.
constexpr uint32_t kNoLine = std::numeric_limits<uint32_t>::max();
// Written by heartbeat(line) and reset by Run::Run.
uint32_t last_line = kNoLine;
}  // namespace

void heartbeat(uint32_t line) {
  using clock = std::chrono::steady_clock;
  static clock::time_point last{};
  const clock::time_point now = clock::now();
  if ((line % 100 == 0 && line != last_line) || now - last >= std::chrono::seconds(1)) {
    save_watchdog();
    last = now;
    last_line = line;
  }
}

void heartbeat() {
  using clock = std::chrono::steady_clock;
  // The timer starts at the first call, so that call never beats; the first beat comes a second
  // later.
  static clock::time_point last = clock::now();
  const clock::time_point now = clock::now();
  if (now - last >= std::chrono::seconds(1)) {
    save_watchdog();
    last = now;
  }
}

bool blank(const char* text) {
  // A null text counts as blank, because the loop never runs.
  for (; text && *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
  return true;
}

Run::Run() {
  last_line = kNoLine;
  if (const Towary_tab* tab = glue_root<Towary>::tab()) {
    for (auto* e = tab->first; e; e = e->next) {
      if (!e->row) continue;
      // emplace keeps the first goods of a name in table order, as find promises.
      goods_.emplace(e->row->nazwa.str(), e->row);
      if (e->row->Id >= next_goods_id_) next_goods_id_ = e->row->Id + 1;
    }
    // A value of 0 here makes add refuse every new goods.
    if (next_goods_id_ == 0) std::printf("goods import: no goods Id is free\n");
  }
  index(glue_root<Stawki_VAT>::tab(), rates_by_name_, [](const Stawki_VAT& r) { return r.nazwa.str(); });
  // Rates whose percentage starts with no digit get the key "" and are erased below, so they are
  // reachable only by name.
  index(glue_root<Stawki_VAT>::tab(), rates_by_percent_, [](const Stawki_VAT& r) { return percent_key(r.procent.str()); });
  rates_by_percent_.erase("");
  index(glue_root<Towary_typy>::tab(), types_, [](const Towary_typy& r) { return r.nazwa.str(); });
  index(glue_root<Jednostki_metryczne>::tab(), units_, [](const Jednostki_metryczne& r) { return r.nazwa.str(); });
}

const Towary* Run::find(const std::string& name) const {
  const auto it = goods_.find(name);
  return it == goods_.end() ? nullptr : it->second;
}

const Towary* Run::add(const std::string& name) {
  Towary_tab* tab = glue_root<Towary>::tab();
  if (!tab || next_goods_id_ == 0) return nullptr;
  Towary r{};
  // Every string field is set to ""; the other fields stay zero from r{}.
  vtab_meta<Towary>::for_each_field([&](auto f) {
    using F = decltype(f);
    if constexpr (F::letter == 's') F::of(r) = "";
  });
  r.Id = next_goods_id_;
  r.nazwa = name;
  r.marza = 10;
  r.Id_Stawki_VAT = 1;
  r.Id_Towary_typy = 3;
  r.Id_Jednostki_metryczne = 1;
  r.czas_modyfikacji = std::time(nullptr);
  r.flags = 0;
  const Towary* row = nullptr;
  // The map keeps the pointer to the stored row fetched back from the table, not to the local r.
  if (Towary_tab_insert(tab, &r) == 0) row = Towary_tab_get_Id(tab, r.Id, VTAB_CMP_EQUAL);
  if (!row) {
    std::printf("goods import: the goods '%s' could not be added\n", name.c_str());
    return nullptr;
  }
  // After UINT32_MAX no Id is left, and 0 stops later adds.
  next_goods_id_ = r.Id == std::numeric_limits<uint32_t>::max() ? 0 : r.Id + 1;
  goods_.emplace(name, row);
  return row;
}

uint32_t Run::vat_rate(const std::string& cell) {
  // The name is tried first, so a rate named "8%" wins over a rate whose percentage is 8.
  if (const auto it = rates_by_name_.find(cell); it != rates_by_name_.end()) return it->second;
  const std::string percent = percent_key(cell);
  if (!percent.empty())
    if (const auto it = rates_by_percent_.find(percent); it != rates_by_percent_.end()) return it->second;
  // For example, "5,0%" with no rate named so and none at 5 makes a rate named "5,0%" with
  // percentage "5", while "zw%" gives percentage "zw".
  std::string procent = percent;
  if (procent.empty()) {
    procent = cell;
    if (!procent.empty() && procent.back() == '%') procent.pop_back();
  }
  const uint32_t id = add_entry<Stawki_VAT>(Stawki_VAT_tab_max_Id, Stawki_VAT_tab_insert, "Stawki_VAT", cell,
                                            [&](Stawki_VAT& r) {
                                              r.nazwa = cell;
                                              r.procent = procent;
                                            });
  if (id != 0) {
    // Marks Stawki_VAT to be written by save.
    rates_added_ = true;
    rates_by_name_.emplace(cell, id);
    if (!percent.empty()) rates_by_percent_.emplace(percent, id);
  }
  return id;
}

uint32_t Run::goods_type(const std::string& name) {
  if (const auto it = types_.find(name); it != types_.end()) return it->second;
  const uint32_t id = add_entry<Towary_typy>(Towary_typy_tab_max_Id, Towary_typy_tab_insert, "Towary_typy", name,
                                             [&](Towary_typy& r) {
                                               r.nazwa = name;
                                               r.uwagi = "";
                                             });
  if (id != 0) {
    types_added_ = true;
    types_.emplace(name, id);
  }
  return id;
}

uint32_t Run::unit(const std::string& name) {
  if (const auto it = units_.find(name); it != units_.end()) return it->second;
  const uint32_t id = add_entry<Jednostki_metryczne>(Jednostki_metryczne_tab_max_Id, Jednostki_metryczne_tab_insert,
                                                     "Jednostki_metryczne", name,
                                                     [&](Jednostki_metryczne& r) { r.nazwa = name; });
  if (id != 0) {
    units_added_ = true;
    units_.emplace(name, id);
  }
  return id;
}

std::string Run::save() const {
  std::string failed;
  auto save = [&](const char* table, int rc) {
    if (rc == 0) return;
    // For example, two failures give "<path>/Stawki_VAT.dat, <path>/Towary.dat".
    failed += (failed.empty() ? "" : ", ") + file_of(table);
  };
  if (rates_added_) save("Stawki_VAT", glue_root<Stawki_VAT>::save());
  if (types_added_) save("Towary_typy", glue_root<Towary_typy>::save());
  if (units_added_) save("Jednostki_metryczne", glue_root<Jednostki_metryczne>::save());
  // The goods table is written on every save, whether or not the run added goods.
  save("Towary", glue_root<Towary>::save());
  if (failed.empty()) return "";
  // The file list is escaped for HTML before it goes into the page message.
  return kal::msg(kal::m::file_not_saved, {html_text(failed)});
}

}  // namespace kal::goods_import

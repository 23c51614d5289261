/*
 * Imports goods from dBASE files. For each configured file whose time has moved,
 * Towary_import_z_wfmag_dbfname runs the converter into the work file and feeds its cells through
 * csv_load to Towar_wfmag_manage. Towar_wfmag_manage tracks the current line in g_line and
 * g_goods_id: the name column picks or adds the goods, and later columns of that line update its
 * fields. All changes go through g_run, which is saved once after the load and then dropped.
 */
#include "mages/goods/mgs_Towary_wfmag.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

#include "lib/codepage.hpp"
#include "lib/convert.hpp"
#include "lib/csv.hpp"
#include "lib/txt_utils.hpp"
#include "lib/vtab_codec.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Towary_import.hpp"
#include "mages/mgs_idle_jobs.hpp"
#include "platform/batch.hpp"
#include "platform/file_state.hpp"
#include "platform/paths.hpp"
#include "platform/syserror.hpp"
#include "server/html_form.hpp"
#include "server/serv.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"
#include "server/winservice.hpp"

std::time_t Towary_import_z_wfmag_t = 0;
std::time_t Towary_import_z_wfmag_t1 = 0;
std::time_t Towary_import_z_wfmag_t2 = 0;
std::time_t Towary_import_z_wfmag_t3 = 0;
std::time_t Towary_import_z_wfmag_t4 = 0;
std::time_t Towary_import_z_wfmag_t5 = 0;

namespace {

using kal::goods_import::Run;

// The converter's name serves both the logged command text and converter(); the work file is its
// output and csv_load's input; the kept file is replaced on every run.
constexpr const char* kConverter = "dbf2txt";
constexpr const char* kWorkFile = "wfmag_towary.csv";
constexpr const char* kKeptFile = "wfmag_towary_.csv";

// Set only while one file's cells are loaded; when it is null, each Towar_wfmag_manage call builds
// a Run of its own that lives only for that call.
std::unique_ptr<Run> g_run;
// The goods of the line being merged (0: none) and that line.
uint32_t g_goods_id = 0;
uint32_t g_line = 0;

// The kind decides how a cell is applied; only text and number columns carry a member pointer to
// write.
enum class Kind { name, text, number, vat, unit };
struct Column {
  uint32_t column;
  Kind kind;
  ostr Towary::*text = nullptr;
  double Towary::*number = nullptr;
};
// Columns not listed here, such as 0, 5 or 7, are ignored: column_of returns null and the handler
// returns 0.
const Column kColumns[] = {
    {1, Kind::name},
    {2, Kind::text, &Towary::opis},
    {3, Kind::text, &Towary::PKWiU},
    {4, Kind::text, &Towary::kod},
    {6, Kind::text, &Towary::rfid},
    {8, Kind::number, nullptr, &Towary::liczba_sztuk},
    {13, Kind::number, nullptr, &Towary::ostatnia_cena_kupna},
    {16, Kind::number, nullptr, &Towary::cena_sprzedazy},
    {30, Kind::unit},
    {32, Kind::vat},
    {99, Kind::text, &Towary::sciezka_do_pliku},
};

// A linear search over the eleven entries; it returns null for an unlisted column.
const Column* column_of(uint32_t column) {
  for (const Column& c : kColumns)
    if (c.column == column) return &c;
  return nullptr;
}

// The converter: the install directory's (the working directory's), else
// the one along PATH.
std::string converter() {
  const std::string own = std::string("./") + kConverter;
  return ::access(own.c_str(), X_OK) == 0 ? own : std::string(kConverter);
}

// Converts the file into the work file; true when the converter ended well.
bool convert(const std::string& path) {
  // The command string is only logged; the program itself is started with converter() and the path
  // as separate arguments.
  const std::string command = std::string(kConverter) + " " + path + " > " + kWorkFile;
  std::printf("%s\n", command.c_str());
  std::fflush(stdout);
  kal::BatchResult result;
  // The callback runs while the converter works: it feeds the watchdog and reports whether the
  // program is not being stopped.
  const int rc = kal::run_program(
      {converter(), path}, kWorkFile,
      [] {
        save_watchdog();
        return global_program_status != WinService::STOP;
      },
      &result);
  std::printf("%s DONE\n", command.c_str());
  if (rc != 0) {
    std::printf("Towary_import_z_wfmag_dbfname(): can't start %s - %s\n", kConverter, kal::error_text(rc).c_str());
    return false;
  }
  if (result.stopped) {
    std::printf("Towary_import_z_wfmag_dbfname(): %s ended, the program stops\n", kConverter);
    return false;
  }
  if (result.exit_code != 0) {
    std::printf("Towary_import_z_wfmag_dbfname(): %s ended with %d, '%s' not imported\n", kConverter,
                result.exit_code, path.c_str());
    return false;
  }
  // A table gives at most five bytes of lines for each of its bytes; more
  // did not come from the file.
  std::error_code ec_in, ec_out;
  const std::uintmax_t in = std::filesystem::file_size(path, ec_in);
  const std::uintmax_t out = std::filesystem::file_size(kWorkFile, ec_out);
  // A 2,000-byte table allows up to 10,000 bytes of output, and 10,001 is refused. A size that
  // cannot be read refuses too, and the log shows 0 for that side.
  if (ec_in || ec_out || out > 5 * in) {
    std::printf("Towary_import_z_wfmag_dbfname(): %s wrote %llu bytes for the %llu of '%s', more than its table "
                "holds, not imported\n",
                kConverter, static_cast<unsigned long long>(ec_out ? 0 : out),
                static_cast<unsigned long long>(ec_in ? 0 : in), path.c_str());
    return false;
  }
  return true;
}

// Keeps the work file as the copy of the last import.
void keep_work_file() {
  std::error_code ec;
  // The kept copy goes first so rename can take its name; with no work file, no kept copy remains.
  std::filesystem::remove(kKeptFile, ec);
  if (!std::filesystem::exists(kWorkFile, ec)) return;
  std::filesystem::rename(kWorkFile, kKeptFile, ec);
  if (ec) std::printf("Towary_import_z_wfmag_dbfname(): can't rename %s - %s\n", kWorkFile, ec.message().c_str());
}

}  // namespace

int Towar_wfmag_manage(uint32_t line, uint32_t column, const char* text) {
  // Logs once per hundredth line, on its name cell.
  if (line % 100 == 0 && column == 1) std::printf("Towar_wfmag_manage() rows=%lu\n", static_cast<unsigned long>(line));
  kal::goods_import::heartbeat(line);
  // The line number changing is what ends the previous goods; the heartbeat before it runs on
  // every cell.
  if (line != g_line) {
    // A line starts without goods: its cells never reach the goods of an
    // earlier line.
    g_line = line;
    g_goods_id = 0;
  }
  if (line == 0) return 0;
  if (!text) return -1;
  if (!text[0]) return -2;
  const Column* c = column_of(column);
  if (!c) return 0;
  std::string cell;
  txtutils_trim_right_sp(cell, text);

  // The run in progress, else a Run created lazily for this call only.
  std::optional<Run> own;
  auto run = [&]() -> Run& {
    if (g_run) return *g_run;
    if (!own) own.emplace();
    return *own;
  };
  if (c->kind == Kind::name) {
    // A blank name leaves g_goods_id at 0, so every other cell of the line is dropped.
    if (kal::goods_import::blank(cell.c_str())) {
      std::printf("Towar_wfmag_manage(): line %lu has no name, its cells are left out\n",
                  static_cast<unsigned long>(line));
      return 0;
    }
    const Towary* row = run().find(cell);
    if (!row) {
      // If adding fails, g_goods_id stays 0 and the rest of the line is left out; a new goods adds
      // a reply line such as "12. " followed by the text, ": " and the name.
      row = run().add(cell);
      if (!row) return 0;
      appz(line);
      app(". ");
      app(tr(27));
      app(": ");
      app_text(cell.c_str());
      app("<br>\n");
    }
    g_goods_id = row->Id;
    return 0;
  }
  // A DBF keeps an empty field as blanks: a field that holds nothing but
  // them never changes the stored goods.
  if (kal::goods_import::blank(cell.c_str())) return -2;
  if (g_goods_id == 0) return 0;
  using G = kal::glue<Towary>;
  // The goods may have been removed since the name cell; then the cell is skipped.
  const Towary* row = G::find(g_goods_id);
  if (!row) return 0;
  switch (c->kind) {
    case Kind::text:
      // Compares first so that an unchanged text is not written again.
      if (std::strcmp((row->*c->text).c_str(), cell.c_str()) != 0) G::set_by_action(g_goods_id, c->text, cell.c_str());
      break;
    case Kind::number: {
      // A cell that does not parse to a finite value is logged and skipped, leaving the field as
      // it was.
      const double value = to_gzl(cell.c_str());
      if (!std::isfinite(value)) {
        std::printf("Towar_wfmag_manage(): line %lu column %lu: '%s' is no number, left out\n",
                    static_cast<unsigned long>(line), static_cast<unsigned long>(column), cell.c_str());
        break;
      }
      // Held as the table file keeps it.
      if (row->*c->number != vtab_kept_g(value)) G::set_by_action(g_goods_id, c->number, value);
      break;
    }
    case Kind::vat:
    case Kind::unit: {
      const uint32_t id = c->kind == Kind::vat ? run().vat_rate(cell) : run().unit(cell);
      const auto field = c->kind == Kind::vat ? &Towary::Id_Stawki_VAT : &Towary::Id_Jednostki_metryczne;
      // An id of 0 means the rate or unit was not resolved; the field then keeps its value.
      if (id != 0 && id != row->*field) G::set_by_action(g_goods_id, field, id);
      break;
    }
    case Kind::name:
      break;
  }
  return 0;
}

int Towary_import_z_wfmag_dbfname(const char* key, std::time_t* remembered) {
  const std::string setting = key ? ustawienia_get(key) : "";
  // A null key reads as an empty setting; a null remembered time also does nothing.
  if (!not_empty(setting.c_str()) || !remembered) return 0;
  const std::string path = kal::unix_path(disk_name(setting));
  std::time_t t = 0;
  if (filedate_filetime(&t, path.c_str()) != 0) return -2;
  if (t <= 100000) return -4;
  // Opening and closing at once only proves the file is readable.
  if (const int fd = kal::open_to_read(path); fd >= 0)
    ::close(fd);
  else
    return -3;
  // The difference counts either way: with remembered at 1000, a time of 1060 or 940 is skipped,
  // while 1061 or 939 imports.
  if (std::llabs(static_cast<long long>(t) - static_cast<long long>(*remembered)) <= 60) return 0;

  const bool converted = convert(path);
  *remembered = t;
  if (converted) {
    // A fresh run and cleared line state, so no goods carry over from an earlier file.
    g_run = std::make_unique<Run>();
    g_line = 0;
    g_goods_id = 0;
    // The handler's return codes are not passed back to csv_load.
    const int rc = csv_load(kWorkFile, [](uint32_t line, uint32_t column, const char* text) {
      Towar_wfmag_manage(line, column, text);
    });
    g_goods_id = 0;
    // The run is saved only when the whole work file loaded; a failed save lists what failed in
    // the log.
    if (rc == 0) {
      const std::string failed = g_run->save();
      if (!failed.empty()) std::printf("Towary_import_z_wfmag_dbfname(): %s\n", failed.c_str());
    }
    // After this, cells handled outside an import use their own runs again.
    g_run.reset();
  } else {
    // Whatever the converter left is no import.
    std::error_code ec;
    // With the work file gone, keep_work_file leaves no kept copy either.
    std::filesystem::remove(kWorkFile, ec);
  }
  keep_work_file();
  return 0;
}

int Towary_import_z_wfmag() {
  // Each setting is handled in order, and its result is not checked.
  Towary_import_z_wfmag_dbfname("dbf_fname", &Towary_import_z_wfmag_t);
  Towary_import_z_wfmag_dbfname("dbf_fname1", &Towary_import_z_wfmag_t1);
  Towary_import_z_wfmag_dbfname("dbf_fname2", &Towary_import_z_wfmag_t2);
  Towary_import_z_wfmag_dbfname("dbf_fname3", &Towary_import_z_wfmag_t3);
  Towary_import_z_wfmag_dbfname("dbf_fname4", &Towary_import_z_wfmag_t4);
  Towary_import_z_wfmag_dbfname("dbf_fname5", &Towary_import_z_wfmag_t5);
  return 0;
}

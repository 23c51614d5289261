// Timing of the imports on large files, each at a quarter of the size and at
// the whole size, so that the time per line shows whether it grows with the
// file: the firm CSV file into an empty table (every line a new firm) and the
// same file again (every line finds its firm by name), the goods CSV file
// the same two ways, and the stock program's goods file into an empty
// catalogue (its converter here a script that hands the file over as it is,
// so that the import's own work is timed).  The replies the imports fill are
// written nowhere.
//   bench_imports [lines]     (80000 by default)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "db/mgs.hpp"
#include "lib/hashtbl.hpp"
#include "mages/firms/mgs_Firmy_csv.hpp"
#include "mages/goods/mgs_Towary_csv.hpp"
#include "mages/goods/mgs_Towary_wfmag.hpp"
#include "server/oo_texts.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/ustawienia.hpp"

namespace {

using clk = std::chrono::steady_clock;

double timed(const std::function<void()>& fn) {
  const clk::time_point t = clk::now();
  fn();
  return std::chrono::duration<double>(clk::now() - t).count();
}

FILE* out = stderr;

void report(const char* what, long lines, double s) {
  std::fprintf(out, "%-44s %7ld lines %8.3f s %8.2f us/line\n", what, lines, s, s * 1e6 / static_cast<double>(lines));
}

void fresh_root() {
  mgs_delete(&_mgs);
  _mgs = mgs_new();
  Stawki_VAT rate{1, "23%", "23"};
  Stawki_VAT_tab_insert(_mgs->_Stawki_VAT_tab, &rate);
}

// A form variable, as a request would carry it.
void put(const char* name, const char* value) {
  hashtbl_put(page_params, name, value);
  hashtbl_put(actual_sess, name, value);
}

void write_lines(const char* path, long n, const char* header, const std::function<std::string(long)>& line) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << header << "\r\n";
  for (long i = 1; i <= n; ++i) f << line(i) << "\r\n";
}

std::string firm_line(long i) {
  const std::string n = std::to_string(i * 7919 % 1000003);
  return "Firma " + n + ";opis " + n + ";" + std::to_string(1000000000 + i) + ";ul. Polna " + std::to_string(i % 300) +
         ";00-" + std::to_string(100 + i % 900) + ";Miasto " + std::to_string(i % 50) +
         ";Bank;12 3456;+48 600 " + std::to_string(100000 + i % 900000) + ";;firma" + n + "@example.pl;;;;";
}

std::string goods_line(long i) {
  const std::string n = std::to_string(i * 7919 % 1000003);
  return "Towar " + n + ";28.29;K" + n + ";;opis " + n + ";\"12,50\";\"20,00\";\"" + std::to_string(i % 40) +
         ",00\";;23%;Części;szt.;";
}

// A row of the stock program's goods file: the name in column 1, the
// description, PKWiU and code in 2 to 4, the stock in 8, the prices in 13
// and 16, the unit in 30, the VAT rate in 32.
std::string stock_line(long i) {
  std::string cells[40];
  const std::string n = std::to_string(i * 7919 % 1000003);
  cells[0] = std::to_string(i);
  cells[1] = "Towar " + n + "   ";
  cells[2] = "opis " + n;
  cells[4] = "K" + n;
  cells[8] = std::to_string(i % 40) + ".00";
  cells[13] = "12.50";
  cells[16] = "20.00";
  cells[30] = "szt.";
  cells[32] = "23";
  std::string line;
  for (const std::string& c : cells) line += c + ";";
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 80000;
  char tmpl[] = "/tmp/kal_bench_imports_XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir) return 1;
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::filesystem::create_directory("dat");
  if (FILE* tty = std::fopen("/dev/tty", "w")) out = tty;
  std::freopen("/dev/null", "w", stdout);  // the imports talk on the console
  oo_texts_set_lang(0);
  setMGS_DATA_PATH("dat");
  ustawienia_ht = hashtbl_new(100);
  ustawienia_desc = hashtbl_new(100);
  page_params = hashtbl_new(100);
  actual_sess = hashtbl_new(100);
  hashtbl_put(ustawienia_ht, "dbf_fname", "stock.dbf");
  {
    std::ofstream script("dbf2txt", std::ios::trunc);
    script << "#!/bin/sh\nexec cat \"$1\"\n";
  }
  std::filesystem::permissions("dbf2txt", std::filesystem::perms::owner_all);

  for (const long lines : {n / 4, n}) {
    write_lines("firmy.csv", lines, "nazwa;opis;NIP;ulica;kod_pocztowy;miasto;bank_nazwa;konto;telefon;fax;email;"
                                    "www_page;nr_gadu_gadu;nr_skype;",
                firm_line);
    put("Firmy_import_plik", "firmy.csv");
    fresh_root();
    send_buf_len = 0;
    report("firms into an empty table", lines, timed([] { Firmy_import_z_csv(); }));
    send_buf_len = 0;
    report("firms again (every firm known)", lines, timed([] { Firmy_import_z_csv(); }));

    write_lines("towary.csv", lines,
                "nazwa;PKWiU;kod;rfid;opis;cena_netto_kupna;cena_netto_sprzedazy;liczba_sztuk;sciezka_do_pliku;"
                "Stawka_VAT;Typ_towaru;Jednostka_metryczna;",
                goods_line);
    put("Towary_import_plik", "towary.csv");
    fresh_root();
    send_buf_len = 0;
    report("goods into an empty catalogue", lines, timed([] { Towary_import_z_csv(); }));
    send_buf_len = 0;
    report("goods again (every goods known)", lines, timed([] { Towary_import_z_csv(); }));

    write_lines("stock.dbf", lines, "LP;NAZWA;OPIS", stock_line);
    fresh_root();
    send_buf_len = 0;
    std::time_t remembered = 0;
    report("stock program's goods into an empty catalogue", lines,
           timed([&] { Towary_import_z_wfmag_dbfname("dbf_fname", &remembered); }));
  }

  mgs_delete(&_mgs);
  hashtbl_delete(&page_params);
  hashtbl_delete(&actual_sess);
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(dir);
  return 0;
}

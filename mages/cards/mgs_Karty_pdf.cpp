#include "mages/cards/mgs_Karty_pdf.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "db/Dojazdy.hpp"
#include "lib/convert.hpp"
#include "mages/cards/mgs_Dojazdy.hpp"
#include "mages/cards/mgs_Karty.hpp"
#include "mages/cards/mgs_Karty0.hpp"
#include "mages/cards/mgs_Koszty0.hpp"
#include "mages/cards/mgs_Srodki_transportu0.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/firms/mgs_Naprawy_wykonawcy.hpp"
#include "mages/goods/mgs_Towary.hpp"
#include "mages/goods/mgs_Transakcje_pdf.hpp"
#include "mages/mgs_vv.hpp"
#include "mages/repairs/mgs_Naprawy_fields.hpp"
#include "mages/repairs/mgs_Naprawy_pdf.hpp"
#include "mages/repairs/mgs_Naprawy_pdf_layouts.hpp"
#include "pdf/pdfpage.hpp"
#include "pdf/topdf.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/oo_texts.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"

namespace {

// Content ends above the signature block (its captions at y 560).
constexpr int kContentEnd = 548;
// Where content goes on at the top of a further page.
constexpr int kContinued = 40;
constexpr int kEnglish = 1;
// The rules above and below the title "K A R T A  U S Ł U G  nr".
constexpr int kTitleBarTop = 59;
constexpr int kTitleBarBottom = 81;
// The room kept between the logo and the title bar.
constexpr int kLogoGap = 3;

// The pages finished before the one being drawn (none: one page only).
std::vector<std::string>* g_earlier = nullptr;
std::string g_title;

const char* font() { return tr(359); }

void text(const std::string& s, int x, int y, int size) { pdfContentsAppendText(actPdfContents, s.c_str(), x, y, font(), size); }

void rule(const char* width, int x, int y, int length) {
  actPdfContents += width;
  actPdfContents += " w\r";
  addRectangle(actPdfContents, x, y, length, 0);
  actPdfContents += "S\r";
}

// The right end of the page's rules: no text goes beyond it.
constexpr int kRight = 495;
// Between a text and the one right of it.
constexpr int kGap = 6;
// The line step of the writer at a size (pdfContentsAppendText).
constexpr int leading(int size) { return size / 10 + size + 1; }

// The width of a text in points at the size given (rounded up).
int width_of(const std::string& t, int size) { return (pdf_text_width(t.c_str()) * size + 999) / 1000; }
// The text broken into lines no wider than width points at the size given.
std::string wrapped(const std::string& t, int size, int width) { return pdf_text_wrapped_within(t, size, width); }
int lines_of(const std::string& t) { return 1 + static_cast<int>(std::count(t.begin(), t.end(), '\n')); }
// A text whose right end is at x.
void right_text(const std::string& s, int x, int y, int size) { text(s, x - width_of(s, size), y, size); }

// "amount zł" ("zł" and the amount in English).
std::string money(double amount, bool glued_in_english) {
  const std::string zl = ustawienia_get("zl_text");
  const std::string a = from_gzl(amount);
  if (oo_texts_get_lang() == kEnglish) return glued_in_english ? zl + a : zl + " " + a;
  return a + " " + zl;
}

// Room for need points below *y: otherwise the page is finished and the
// next one begins under the card's title.  False without room (one page
// only).
bool room(int* y, int need) {
  if (*y + need <= kContentEnd) return true;
  if (!g_earlier) return false;
  g_earlier->push_back(actPdfContents);
  initActPdfContents();
  text(g_title + " (cd.)", 70, 20, 12);
  rule("1.5", -10, 25, 505);
  *y = kContinued;
  return true;
}

// Where the logo and the title bar go.  The logo stands where its settings
// place it unless it would reach into the title bar; then it is lifted to
// stand above the bar (offset < 0), and where the page has no room for it
// there, the bar and everything below it go down (shift) to stand under it.
struct LogoPlace {
  int offset = 0;  // the logo this much lower than its settings say
  int shift = 0;   // the title bar and what follows this much lower
};
LogoPlace logo_place() {
  LogoPlace place;
  if (!pdf_use_img_logo) return place;
  // From the page's top edge, the rules' width included.
  const int bar_top = PDF.margin + kTitleBarTop - 1, bar_bottom = PDF.margin + kTitleBarBottom + 1;
  const int logo_bottom = pdf_logo_pos_y + pdf_logo_height;
  const int logo_top = logo_bottom - pdf_logo_height / 2;
  if (logo_bottom <= bar_top - kLogoGap || logo_top >= bar_bottom + kLogoGap) return place;
  const int lift = logo_bottom - (bar_top - kLogoGap);
  if (lift <= logo_top)
    place.offset = -lift;
  else
    place.shift = logo_bottom + kLogoGap - bar_top;
  return place;
}

// The own firm at the top of the card: its name, and under it its NIP and
// phone (left) and its street and city (right), each broken into lines
// that end before the logo, as the invoices break a long name.  Where the
// logo leaves too little room beside it, the block starts under the logo.
// The y under the block.
int own_firm(const Naprawy_fields& bundle, const LogoPlace& logo) {
  constexpr int kNameSize = 14, kSize = 12, kLeft = 10, kSecond = 180;
  int right = kRight, y = 0;
  if (pdf_use_img_logo) {
    // The logo's box in the coordinates of the texts (pdf_append_img_logo).
    const int left = mediaBox[2] - pdf_logo_width - pdf_logo_pos_x - PDF.margin - 20;
    const int bottom = logo.offset + pdf_logo_pos_y + pdf_logo_height - PDF.margin;
    if (left - kGap >= kSecond + 120)
      right = std::min(right, left - kGap);
    else if (left < kRight)
      y = std::max(y, bottom + kLogoGap);
  }
  const Firmy& f = bundle._Firmy__naprawiajacy;
  const std::string name = wrapped(f.nazwa.str(), kNameSize, right - kLeft);
  text(name, kLeft, y, kNameSize);
  y += leading(kNameSize) * lines_of(name) + 4;
  const std::string ids_text =
      std::string(ustawienia_get_remove_html("NIP_text")) + " " + f.NIP.str() + "\n" + tr(175) + " " + f.telefon.str();
  const std::string ids = wrapped(ids_text, kSize, kSecond - kGap - kLeft);
  text(ids, kLeft, y, kSize);
  std::string where = f.ulica.str();
  if (!f.kod_pocztowy.empty() || !f.miasto.empty()) where += "\n" + f.kod_pocztowy.str() + " " + f.miasto.str();
  where = wrapped(where, kSize, right - kSecond);
  text(where, kSecond, y, kSize);
  // The letters of the last line reach a fifth of their size below it.
  return y + leading(kSize) * std::max(lines_of(ids), lines_of(where)) + kSize / 5;
}

// The trips table: the running number, the means of transport (broken into
// lines within its column), the distance and its cost, the start, the end,
// the hours and their cost, each figure right-aligned in a column of its
// own as wide as the widest figure of the card (at least 9 999,99 km and
// 99 999,99 zł), each heading broken within its columns.
constexpr int kTripSize = 10, kHeadSize = 11;
struct TripColumns {
  enum { lp, name, km, cost, start, end, hours, labour, count };
  std::array<int, count> x{};      // left end
  std::array<int, count> width{};  // of the figures
  // The headings and the columns each stands over.
  struct Heading {
    std::string text;
    int first, last;
  };
  std::vector<Heading> headings;
  int head_lines = 1;
};

std::array<std::string, TripColumns::count> trip_cells(unsigned long index, const Dojazdy& trip) {
  std::array<std::string, TripColumns::count> c;
  c[TripColumns::lp] = std::to_string(index + 1);
  c[TripColumns::name] = Srodki_transportu_nazwa(trip.Id_Srodki_transportu);
  c[TripColumns::km] = from_gzl0(trip.dojazd_w_km);
  c[TripColumns::cost] = money(Dojazdy_transport(trip), false);
  c[TripColumns::start] = from_tmin(static_cast<int>(trip.godz_rozpoczecia));
  c[TripColumns::end] = from_tmin(static_cast<int>(trip.godz_zakonczenia));
  c[TripColumns::hours] = from_gzl0(trip.liczba_roboczogodzin);
  c[TripColumns::labour] = money(Dojazdy_labour(trip), true);
  return c;
}

template <class Fn>
void each_trip(uint32_t card_Id, Fn fn) {
  if (Dojazdy_tab* t = _mgs ? _mgs->_Dojazdy_tab : nullptr)
    for (Dojazdy_listelem* e = t->first; e; e = e->next)
      if (e->row && e->row->Id_Karty == card_Id) fn(*e->row);
}

TripColumns trip_columns(uint32_t card_Id) {
  using C = TripColumns;
  C cols;
  cols.headings = {{"Lp", C::lp, C::lp},
                   {"Środek transportu", C::name, C::name},
                   {"Dojazd (w km)", C::km, C::cost},
                   {"Godz. rozpoczęcia", C::start, C::start},
                   {"Godz. zakończenia", C::end, C::end},
                   {"Roboczogodziny", C::hours, C::labour}};
  // The figures: the card's widest, and room for the largest the card's
  // forms take.
  cols.width[C::km] = width_of(from_gzl0(9999.99), kTripSize);
  cols.width[C::cost] = cols.width[C::labour] = width_of(money(99999.99, false), kTripSize);
  cols.width[C::start] = cols.width[C::end] = width_of(from_tmin(23 * 60 + 59), kTripSize);
  cols.width[C::hours] = width_of(from_gzl0(99.99), kTripSize);
  unsigned long index = 0;
  each_trip(card_Id, [&](const Dojazdy& trip) {
    const auto cells = trip_cells(index++, trip);
    for (int i = 0; i < C::count; ++i)
      if (i != C::name) cols.width[i] = std::max(cols.width[i], width_of(cells[i], kTripSize));
  });
  // A heading needs its longest word; it widens the last of its columns.
  auto columns_width = [&](const C::Heading& h) {
    int w = 0;
    for (int i = h.first; i <= h.last; ++i) w += cols.width[i] + (i > h.first ? kGap : 0);
    return w;
  };
  for (const C::Heading& h : cols.headings) {
    if (h.first == C::name) continue;
    int longest = 0;
    for (std::size_t at = 0; at <= h.text.size();) {
      const std::size_t blank = std::min(h.text.find(' ', at), h.text.size());
      longest = std::max(longest, width_of(h.text.substr(at, blank - at), kHeadSize));
      at = blank + 1;
    }
    cols.width[h.last] += std::max(0, longest - columns_width(h));
  }
  // The means of transport takes what the figures leave of the line.
  constexpr int kLeft = 10;
  int figures = 0;
  for (int i = 0; i < C::count; ++i)
    if (i != C::name) figures += cols.width[i] + kGap;
  cols.width[C::name] = std::max(40, kRight - kLeft - figures);
  int x = kLeft;
  for (int i = 0; i < C::count; ++i) {
    cols.x[i] = x;
    x += cols.width[i] + kGap;
  }
  for (const C::Heading& h : cols.headings)
    cols.head_lines = std::max(cols.head_lines, lines_of(wrapped(h.text, kHeadSize, columns_width(h))));
  return cols;
}

// The height of the trips' heading with its rule.
int trips_header_height(const TripColumns& cols) { return leading(kHeadSize) * (cols.head_lines - 1) + 17; }

void trips_header(const TripColumns& cols, int y) {
  for (const TripColumns::Heading& h : cols.headings) {
    const int width = cols.x[h.last] + cols.width[h.last] - cols.x[h.first];
    text(wrapped(h.text, kHeadSize, width), cols.x[h.first], y, kHeadSize);
  }
  rule("1.5", 9, y + trips_header_height(cols), kRight - 9);
}

}  // namespace

const char* Karty_pdf_vv(const char* key) {
  static hashtbl* overrides = nullptr;
  if (!key) return "";
  return kal::page_text_vv(&overrides, "Karty_pdf.vv", key);
}

int makePdfContentsDojazdyCount(uint32_t card_Id) {
  int n = 0;
  if (Dojazdy_tab* t = _mgs ? _mgs->_Dojazdy_tab : nullptr)
    for (Dojazdy_listelem* e = t->first; e; e = e->next)
      if (e->row && e->row->Id_Karty == card_Id) ++n;
  return n;
}

namespace {

// One row at y, the means of transport broken into lines within its column;
// how far the row reaches below y (a line step for each further line).
int trip_row(const TripColumns& cols, int y, unsigned long index, const Dojazdy& trip) {
  using C = TripColumns;
  const auto cells = trip_cells(index, trip);
  const std::string name = wrapped(cells[C::name], kTripSize, cols.width[C::name]);
  for (int i = 0; i < C::count; ++i) {
    if (i == C::name)
      text(name, cols.x[i], y, kTripSize);
    else if (i == C::start || i == C::end)
      text(cells[i], cols.x[i], y, kTripSize);
    else
      right_text(cells[i], cols.x[i] + cols.width[i], y, kTripSize);
  }
  return leading(kTripSize) * (lines_of(name) - 1);
}

}  // namespace

int makePdfContentsDojazd(int y, int /*x*/, unsigned long index, const Dojazdy* trip, double* labour,
                          double* transport) {
  if (!trip) return -4;
  if (labour) *labour += Dojazdy_labour(*trip);
  if (transport) *transport += Dojazdy_transport(*trip);
  trip_row(trip_columns(trip->Id_Karty), y, index, *trip);
  return 0;
}

int makePdfContentsDojazdyLista(int* line_count, int* y, int /*x*/, uint32_t card_Id, double* trips_sum) {
  double labour = 0, transport = 0;
  unsigned long index = 0;
  const TripColumns cols = trip_columns(card_Id);
  each_trip(card_Id, [&](const Dojazdy& trip) {
    const int below = leading(kTripSize) *
                      (lines_of(wrapped(Srodki_transportu_nazwa(trip.Id_Srodki_transportu), kTripSize,
                                        cols.width[TripColumns::name])) - 1);
    // A row that does not fit goes on the next page under the heading.
    if (*y + 13 + below > kContentEnd && room(y, 13 + below + trips_header_height(cols))) {
      trips_header(cols, *y);
      *y += trips_header_height(cols);
    }
    *y += 13;
    labour += Dojazdy_labour(trip);
    transport += Dojazdy_transport(trip);
    *y += trip_row(cols, *y, index++, trip);
    if (line_count) ++*line_count;
  });
  *y += 8;
  if (trips_sum) *trips_sum += kal::money_round(labour + transport);
  return 0;
}

int makePdfContentsDojazdy(int* line_count, int* y, uint32_t card_Id, double* trips_sum) {
  const int n = makePdfContentsDojazdyCount(card_Id);
  if (n == 0) return 0;
  if (line_count) *line_count += n;
  const TripColumns cols = trip_columns(card_Id);
  room(y, trips_header_height(cols) + 13);
  trips_header(cols, *y);
  *y += trips_header_height(cols);
  return makePdfContentsDojazdyLista(line_count, y, 5, card_Id, trips_sum);
}

int makePdfContentsKarta(uint32_t Id, const Naprawy_fields* bundle_in, std::vector<std::string>* earlier) {
  Karty card{};
  mgs_Karty_get(Id, &card, "", "");
  initActPdfContents();
  g_earlier = earlier;
  int y = 0;
  const Karty* stored = _mgs && _mgs->_Karty_tab ? Karty_tab_get_Id(_mgs->_Karty_tab, Id, VTAB_CMP_EQUAL) : nullptr;
  if (!mgs_Karty_print_allow(stored)) {
    text("Nie masz uprawnień do tej strony !", 70, 0, 12);
    g_earlier = nullptr;
    return 0;
  }
  Naprawy_fields bundle = bundle_in ? *bundle_in : Naprawy_fields{};
  // The own firm.
  const LogoPlace logo = logo_place();
  if (pdf_use_img_logo) pdf_append_img_logo(logo.offset);
  // The title bar and what follows go down under a long firm's block.
  const int shift = std::max(logo.shift, own_firm(bundle, logo) + kLogoGap - (kTitleBarTop - 1));
  // The title.
  g_title = std::string("                     K A R T A  U S Ł U G  nr ") + card.numer.str();
  text(g_title, 70, kTitleBarTop + 1 + shift, 12);
  rule("1.5", -10, kTitleBarTop + shift, 505);
  rule("1.5", -10, kTitleBarBottom + shift, 505);
  // The ordering customer: the repair's client, else the card's.
  y = kTitleBarBottom + 9 + shift;
  if (card.Id_Naprawy == 0) mgs_Firmy_get(card.Id_Zleceniodawca, &bundle._Firmy__klient, "", "__klient");
  makePdfContentsWlascicielDouble("Zleceniodawca", &y, 75, bundle);
  // The lines of the repair's sale document: services, then parts.
  mgs_Transakcje_sumy_VAT_init();
  int lines = 0;
  const uint32_t document = bundle._Naprawy.Id_Transakcje;
  if (card.Id_Naprawy != 0 && document != 0) {
    for (const char* kind : {"uslugi", "czesci"}) {
      const std::string type_key = std::string("Typ_towaru_") + kind;
      const std::string caption = kind[0] == 'u' ? "Wykonane_prace_text" : "Czesci_text";
      const uint32_t type = to_z(ustawienia_get(type_key.c_str()));
      room(&y, 16 + 19 + 13);
      text(ustawienia_get(caption.c_str()), 10, y, 11);
      y += 12;
      makePdfContentsTransakcje(nullptr, &y, document, 0, type);
      int index = 0;
      for (const Towary_transakcje* line : mgs_Transakcje_lines(document)) {
        const Towary* goods = line ? kal::glue<Towary>::find(line->Id_Towary) : nullptr;
        if (!goods || goods->Id_Towary_typy != type) continue;
        if (y + 13 > kContentEnd) room(&y, 13);
        y += 13;
        if (makePdfContentsTowar(y, index, line->Id, nullptr, type) == 0) {
          ++index;
          ++lines;
        }
      }
      y += 11 + 6;
    }
  }
  // The trips.
  double trips = 0;
  makePdfContentsDojazdy(&lines, &y, card.Id, &trips);
  y += 5;
  // The additional cost.
  const double extra = std::isfinite(card.koszt_brutto) ? kal::money_round(card.koszt_brutto) : 0.0;
  if (extra > 0) {
    room(&y, 20);
    const std::string label = Karty_pdf_vv("Koszt dodatkowy:");
    text(label, 10, y, 10);
    text(money(extra, true), std::max(95, 10 + width_of(label, 10) + kGap), y, 10);
    y += 20;
  }
  // The total cost.
  if (lines > 0) {
    const double total = kal::money_round(trips + mgs_Transakcje_sumy_VAT.total.brutto + extra);
    room(&y, 24 + makePdfContentsCalkowityKosztHeight(total, 0.0, 0.0));
    makePdfContentsCalkowityKoszt(&y, total, 0.0, 0.0);
    y += 20;
  }
  // The remarks, a line at a time.
  if (!card.uwagi.view().empty()) {
    room(&y, 16 + 12);
    text("UWAGI:", 0, y, 10);
    y += 16;
    const std::string remarks = pdf_text_divided(card.uwagi.str(), 100, 100, font());
    std::string line;
    for (const char* p = remarks.c_str();; ++p) {
      if (*p == '\n' || *p == 0) {
        room(&y, 12);
        text(line, 0, y, 10);
        y += 12;
        line.clear();
        if (*p == 0) break;
      } else {
        line += *p;
      }
    }
  }
  // The signatures and the footer, on the last page at their places.
  text("Podpis prowadzącego prace", 0, 560, 8);
  text("Sprawdził", 0, 645, 8);
  text("Data:", 150, 645, 8);
  text(from_td(card.data), 178, 643, 10);
  const uint32_t repairer = card.Id_Naprawy != 0 ? bundle._Naprawy.Id_Naprawy_wykonawcy : card.Id_Wykonawca;
  // The names left of the customer's box (from x 261), broken into lines;
  // a name too long for the room above the next caption in smaller letters.
  auto footer_name = [](const std::string& name, int y, int room) {
    constexpr int kNamesWidth = 255;
    int size = 10;
    std::string lines = wrapped(name, size, kNamesWidth);
    while (size > 6 && leading(size) * lines_of(lines) > room) lines = wrapped(name, --size, kNamesWidth);
    text(lines, 0, y, size);
  };
  footer_name(Naprawy_wykonawcy_nazwa_Firmy(repairer), 572, 645 - 572);
  footer_name(bundle._Firmy__naprawiajacy.nazwa.str(), 657, 728 - 657);
  text("Podpis i pieczęć zleceniodawcy", 300, 560, 10);
  text("Potwierdzam wykonanie usługi zgodnie z powyższym opisem", 265, 680, 8);
  actPdfContents += "0.5 w\r";
  addRectangle(actPdfContents, 261, 693, 225, 134);
  actPdfContents += "S\r";
  text(wrapped(ustawienia_get("Karta_uslug_uwagi_text"), 7, kRight), 0, 730, 7);
  g_earlier = nullptr;
  return 0;
}

int mgs_Karta_pdf(int file_only, const char* /*kind*/, uint32_t Id) {
  Karty card{};
  if (mgs_Karty_get(Id, &card, "KartyEdit.", "") != 0 || Id == 0) {
    std::printf("mgs_Karta_pdf(Id=%lu): Brak w bazie !\n", static_cast<unsigned long>(Id));
    if (!file_only) {
      app("<HTML><BODY>\n");
      errorDisplay(kal::msg(kal::m::card_missing, {std::to_string(Id)}).c_str());
      app("</BODY></HTML>\n");
    }
    return -1;
  }
  Naprawy_fields bundle;
  if (card.Id_Naprawy != 0)
    get_Naprawy_fields_view(card.Id_Naprawy, &bundle);
  else
    get_Naprawy_fields_view(0, &bundle);
  if (file_only) return pdf_file2(Id, nullptr, nullptr, &bundle, TOPDF2_KARTA, 1);
  app(pdf_header());
  return pdf_file2(Id, send_buf, &send_buf_len, &bundle, TOPDF2_KARTA, 1);
}

int mgs_Karta_pdf_doc(const char* name, uint32_t Id, const char* file) { return mgs_Karta_pdf(file ? 1 : 0, name, Id); }

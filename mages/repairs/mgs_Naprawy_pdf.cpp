// The printouts of a repair by kind.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lib/convert.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/mages.hpp"
#include "mages/repairs/mgs_Naprawy.hpp"
#include "mages/repairs/mgs_Naprawy0.hpp"
#include "mages/repairs/mgs_Naprawy_fields.hpp"
#include "mages/repairs/mgs_Naprawy_pdf.hpp"
#include "mages/repairs/mgs_Naprawy_pdf_texts.hpp"
#include "pdf/pdfReport.hpp"
#include "pdf/pdfpage.hpp"
#include "platform/textfile.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"

// Kind names in a fixed order; "Dowod_Przyjecia_dla_serwisu" is the service copy, which
// mgs_Naprawy_pdf prints as the receipt "Dowod_Przyjecia_do_Naprawy" with force_is_other set to 1.
const char* const Naprawy_pdf_kind[8] = {
    "Dowod_Przyjecia_do_Naprawy", "Dowod_Przyjecia_dla_serwisu", "Protokol_przyjecia", "Protokol_Naprawy",
    "Gwarancja_Na_Naprawe",       "Zgloszenie_Reklamacji",       "Dossier_Naprawy",    "Kod_kreskowy"};

// It is 1 only while the ServiceCopy of a service-copy request lives, and 0 again once
// mgs_Naprawy_pdf returns on any path.
int force_is_other = 0;

namespace {

// unknown is any name that matches no kind; it leads to the error text PDF.
enum class Kind { receipt, protocol_intake, protocol, warranty, complaint, dossier, barcode, unknown };

// A kind by its name or by the UI text that the repair page's actions use.
Kind kind_of(std::string_view k) {
  // A kind is also named by its caption in the UI's language; a language
  // without that caption names nothing by it.
  const auto named = [k](std::string_view file, int text) {
    const std::string_view caption = tr(text);
    // Without the empty check, an empty kind name would equal a missing caption: a null kind_text
    // (seen as "") with tr(222) empty would print a receipt instead of the error page.
    return k == file || (!caption.empty() && k == caption);
  };
  // The intake protocol and the barcode are matched by their file name only; the other kinds also
  // by their caption, e.g. "Kod_kreskowy" gives barcode whatever the language.
  if (k == "Protokol_przyjecia") return Kind::protocol_intake;
  if (named("Dowod_Przyjecia_do_Naprawy", 222)) return Kind::receipt;
  if (named("Zgloszenie_Reklamacji", 54)) return Kind::complaint;
  if (named("Protokol_Naprawy", 55)) return Kind::protocol;
  if (named("Gwarancja_Na_Naprawe", 41)) return Kind::warranty;
  if (k == "Kod_kreskowy") return Kind::barcode;
  if (named("Dossier_Naprawy", 223)) return Kind::dossier;
  return Kind::unknown;
}

// The service copy lasts for one document only.
struct ServiceCopy {
  // The destructor resets the flag, so every return of mgs_Naprawy_pdf after the copy is made,
  // early ones included, leaves it at 0.
  explicit ServiceCopy(bool on) { force_is_other = on ? 1 : 0; }
  ~ServiceCopy() { force_is_other = 0; }
};

// A one-page text PDF: with to_file 0 as the reply, otherwise only written.
int text_pdf(int to_file, const std::string& text) {
  // For a file, null buffers are passed. For the reply, the PDF header is appended first so that
  // the document follows it in send_buf.
  if (to_file) return pdf_file(nullptr, nullptr, std::vector<std::string>{text});
  app(pdf_header());
  return pdf_file(send_buf, &send_buf_len, std::vector<std::string>{text});
}

// Same split as text_pdf for a laid-out printout; pages is handed to pdf_file2, e.g. 2 for a
// two-copy receipt.
int drawn(int to_file, uint32_t Id, const Naprawy_fields& fields, int layout, int pages) {
  if (to_file) return pdf_file2(Id, nullptr, nullptr, &fields, layout, pages);
  app(pdf_header());
  return pdf_file2(Id, send_buf, &send_buf_len, &fields, layout, pages);
}


// The receipt marks its repair as printed once the file was written.
void mark_printed(uint32_t Id) {
  // The flag test also keeps the mark from being saved twice: a repair already marked printed
  // returns here without a write.
  const Naprawy* r = kal::glue<Naprawy>::find(Id);
  // A repair deleted meanwhile is left as it was.
  if (!r || (r->flags & (NAPRAWY_FLAG_WYDRUK_PRZYJECIA | NAPRAWY_FLAG_USUNIETA))) return;
  kal::glue<Naprawy>::set_by_action<&Naprawy::flags>(Id, r->flags | NAPRAWY_FLAG_WYDRUK_PRZYJECIA);
  // A failed save is only logged; the printout's result stays as it was.
  if (glue_root<Naprawy>::save() != 0)
    std::printf("mgs_Naprawy_pdf(Id=%ld): Naprawy.dat could not be written !\n", static_cast<long>(Id));
}

}  // namespace

// Any nonzero permission becomes 1.
int hasNaprawaRightsToDisplay(uint32_t Id) { return mgs_Naprawy_allow_current(Id) ? 1 : 0; }

int mgs_Naprawy_pdf(int to_file, const char* kind_text, uint32_t Id) {
  std::string_view kind_name = kind_text ? kind_text : "";
  // The service copy is drawn exactly as the receipt; only force_is_other differs.
  const bool service = kind_name == "Dowod_Przyjecia_dla_serwisu";
  if (service) kind_name = "Dowod_Przyjecia_do_Naprawy";
  ServiceCopy copy(service);

  // No printout of a repair that is not stored (a form not accepted).
  if (!kal::glue<Naprawy>::find(Id)) {
    std::printf("mgs_Naprawy_pdf(Id=%ld): Brak w bazie !\n", static_cast<long>(Id));
    // For a file nothing goes to the reply; the caller sees -1.
    if (!to_file) {
      app("<HTML><BODY>\n");
      errorDisplay(kal::msg(kal::m::repair_missing, {std::to_string(Id)}).c_str());
      app("</BODY></HTML>\n");
    }
    return -1;
  }

  Naprawy_fields fields;
  get_Naprawy_fields_view(Id, &fields);
  // A user without rights gets the access-denied page and 0, not -1.
  if (!hasNaprawaRightsToDisplay(Id)) {
    pdf_access_denied(to_file, 1);
    return 0;
  }
  char head[256];
  // %.*s bounds the name by its size, so snprintf needs no terminating null; the line is cut to
  // 255 characters.
  std::snprintf(head, sizeof head, "Błędna strona pdf=%.*s Id_Naprawy=%ld !\n", static_cast<int>(kind_name.size()),
                kind_name.data(), static_cast<long>(Id));
  std::string error = head;
  // Every missing link is appended before any printing, so the error PDF lists all three when all
  // are missing, and the call returns 0.
  bool missing = false;
  if (fields._Naprawy.Id_Firmy__naprawiajacy == 0 || !kal::glue<Firmy>::find(fields._Naprawy.Id_Firmy__naprawiajacy)) {
    error += "Błąd: Brak wpisu o naprawiającym!<br>\n";
    missing = true;
  }
  if (fields._Naprawy.Id_Firmy__klient == 0 || !kal::glue<Firmy>::find(fields._Naprawy.Id_Firmy__klient)) {
    error += "Błąd: Brak wpisu o właścicielu !<br>\n";
    missing = true;
  }
  if (fields._Naprawy.Id_Towary__przyjety == 0 || !kal::glue<Towary>::find(fields._Naprawy.Id_Towary__przyjety)) {
    error += "Błąd: Brak wpisu o sprzęcie do naprawienia !<br>\n";
    missing = true;
  }
  if (missing) {
    text_pdf(to_file, error);
    return 0;
  }

  // "Dowod_przyjecia_kopia": "2" gives two receipt pages, "1" the double layout, "3" the single
  // layout, anything else one page; for the dossier only "2" gives two pages.
  const std::string copies = ustawienia_get("Dowod_przyjecia_kopia");
  switch (kind_of(kind_name)) {
    case Kind::protocol_intake:
      return drawn(to_file, Id, fields, TOPDF2_PROTOKOL_PRZYJECIA, 1);
    case Kind::receipt: {
      int rc = 0;
      if (copies == "2") rc = drawn(to_file, Id, fields, TOPDF2_DOWOD_PRZYJECIA, 2);
      else if (copies == "1") rc = drawn(to_file, Id, fields, TOPDF2_DOWOD_PRZYJECIA_DOUBLE, 1);
      else if (copies == "3") rc = drawn(to_file, Id, fields, TOPDF2_DOWOD_PRZYJECIA_ONE, 1);
      else rc = drawn(to_file, Id, fields, TOPDF2_DOWOD_PRZYJECIA, 1);
      // Only a receipt written with rc 0 (the service copy too) is marked printed.
      if (rc == 0) mark_printed(Id);
      return rc;
    }
    case Kind::complaint: {
      std::string text;
      mgs_pdf_Zgloszenie_Naprawy(text, fields);
      text_pdf(to_file, text);
      return 0;
    }
    case Kind::protocol: {
      std::string text;
      mgs_pdf_Naprawy_protokol(text);
      text_pdf(to_file, text);
      return 0;
    }
    case Kind::warranty: {
      std::string text;
      mgs_pdf_Gwarancja_Na_Naprawe(text, fields);
      text_pdf(to_file, text);
      return 0;
    }
    case Kind::barcode: {
      if (!to_file) {
        // The barcode reply is emptied first, so nothing appended before it precedes the PDF
        // header.
        send_buf_len = 0;
        send_buf[0] = 0;
      }
      const int rc = drawn(to_file, Id, fields, TOPDF2_KOD_KRESKOWY, 1);
      std::printf("Kod_kreskowy send_buf_len=%d\n", send_buf_len);
      if (!to_file) send_buf[send_buf_len] = 0;
      return rc;
    }
    case Kind::dossier:
      return drawn(to_file, Id, fields, TOPDF2_DOSSIER, copies == "2" ? 2 : 1);
    case Kind::unknown:
      break;
  }
  // An unknown kind yields a one-page PDF of the heading line only.
  text_pdf(to_file, error);
  return 0;
}

int mgs_Naprawy_pdf_doc(const char* name, uint32_t Id, const char* file) {
  // Without a file name the printout is the reply itself.
  if (!file) return mgs_Naprawy_pdf(0, name, Id);
  const int rc = mgs_Naprawy_pdf(1, name, Id);
  // The printout is written to "wydruk.pdf"; another name gets a copy of it: -2 when it cannot be
  // read back, -1 when the copy fails, else the printout's result.
  if (std::string_view(file) == "wydruk.pdf") return rc;
  std::string bytes;
  if (kal::read_file("wydruk.pdf", bytes) != 0) return -2;
  return reply_file_write(file, bytes) == 0 ? rc : -1;
}


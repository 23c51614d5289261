/*
 * Turns a list of page texts into a PDF and either writes it to the named file or puts it into the
 * reply buffer. When building the reply fails, the partial reply is replaced with an HTML error
 * page.
 */
#include "mages/mgs_pdf_text.hpp"

#include "pdf/pdfpage.hpp"
#include "platform/textfile.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"

void mgs_pdf_error_page(const char* text) {
  app("<HTML><BODY>\n");
  errorDisplay(text);
  app("</BODY></HTML>\n");
}

int mgs_pdf_text_out(const std::vector<std::string>& pages, const char* file) {
  if (file) {
    std::vector<const char*> texts;
    for (const std::string& p : pages) texts.push_back(p.c_str());
    std::string bytes;
    if (pdf_file_bytes(texts.data(), static_cast<int>(texts.size()), bytes) != 0) return -1;
    return reply_file_write(file, bytes);
  }
  // The buffer length before the header is kept so that a failed build can cut the reply back to
  // it and clear the binary flag; a too-big reply keeps its own explanation instead.
  const int len = send_buf_len;
  app(pdf_header());
  if (const int rc = pdf_file(send_buf, &send_buf_len, pages); rc != 0) {
    if (rc == PDF_REPLY_TOO_BIG) return -1;  // the reply says why
    send_buf_len = len;
    send_buf[len] = 0;
    bin_file_flag = 0;
    mgs_pdf_error_page(kal::msg(kal::m::printout_not_made));
    return -1;
  }
  return 0;
}

/*
 * Puts a finished PDF into the server's reply buffer; when it does not fit, the reply becomes an
 * HTML error page giving the PDF's size and the reply bound in megabytes.
 */
#include "pdf/pdf_reply.hpp"

#include <cstdio>

#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"

void pdf_reply_error(const std::string& text) {
  // Empties the reply and clears the binary flag first, so that any PDF bytes already appended are
  // dropped before the error page is written.
  send_buf_len = 0;
  send_buf[0] = 0;
  bin_file_flag = 0;
  app("<HTML><BODY>\n");
  errorDisplay(text.c_str());
  app("</BODY></HTML>\n");
}

int pdf_reply_append(std::string_view bytes) {
  if (send_buf_append_bytes(bytes.data(), bytes.size()) == 0) return 0;
  std::fprintf(stderr, "pdf_file(): ERROR the PDF of %zu bytes does not fit into the reply !\n", bytes.size());
  pdf_reply_error(
      kal::msg(kal::m::printout_too_big, {std::to_string(bytes.size()), std::to_string(kReplyBound >> 20)}));
  return PDF_REPLY_TOO_BIG;
}

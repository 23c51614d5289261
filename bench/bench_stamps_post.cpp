// What one post of the largest body the server takes costs it, and how long
// the next user's page waits behind it: a form's shown values ("form_shown")
// stamping many records that are no longer there, beside many parameters
// (tests/kal_big_post.hpp).  The two users' cases send the same post and
// check only that it is answered, that the next page is served and that the
// log grows by a bounded number of lines; the time is taken here.
//
//   bench_stamps_post [records] [parameters] [program]
//
//   records      stamped in the shown values, 50,000 by default
//   parameters   beside them, 4,000 by default (their values fill the body
//                to the most the server takes)
//   program      the kalmitor program (default: this build's)
//
// The program runs on a copy of the shipped data, where nobody has to log in
// (everyone is the administrator).  Shown: the seconds until the post's
// reply, the seconds the next page then took, and the lines the post wrote
// to the log.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/kal_big_post.hpp"
#include "tests/kal_e2e.hpp"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

std::size_t lines(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 50000;
  const long params = argc > 2 ? std::atol(argv[2]) : 4000;
  if (records < 0 || params < 0) {
    std::fprintf(stderr, "usage: bench_stamps_post [records] [parameters] [program]\n");
    return 2;
  }
  kal::e2e::Server::Options o;
  if (argc > 3) o.program = argv[3];
  o.start_timeout_ms = 60000;
  kal::e2e::Server srv(o);
  if (!srv.start()) {
    std::fprintf(stderr, "bench_stamps_post: the program did not start\n%s\n", srv.log().c_str());
    return 1;
  }
  // "Rozpocznij pracę": a session of the administrator everybody is while
  // no user exists.
  const std::string entered =
      srv.post("/login.htm", "sess_code=&action=" + kal::pages::percent_encode("Rozpocznij pracę")).body;
  const std::size_t at = entered.find("sess_code=");
  const std::string code = at == std::string::npos ? "" : entered.substr(at + 10, 32);
  if (code.size() != 32 || code.find_first_not_of("0123456789abcdef") != std::string::npos) {
    std::fprintf(stderr, "bench_stamps_post: no session\n%s\n", entered.c_str());
    return 1;
  }
  const std::string body = kal::big_post::body(code, static_cast<std::size_t>(records),
                                               static_cast<std::size_t>(params), kal::big_post::kMostBody);
  const std::size_t before = lines(srv.log());
  const auto posted = std::chrono::steady_clock::now();
  const kal::e2e::HttpReply r =
      kal::e2e::parse_reply(srv.request(kal::big_post::request("/naprawa.htm", body), 3600 * 1000));
  const double post_s = seconds_since(posted);
  const auto next = std::chrono::steady_clock::now();
  const kal::e2e::HttpReply page = srv.get("/naprawy.htm?n_6=l&sess_code=" + code);
  const double next_s = seconds_since(next);
  std::printf("body %zu bytes (%ld records stamped, %ld parameters): reply %d in %.2f s; the next page %d in %.2f s; "
              "%zu log lines\n",
              body.size(), records, params, r.status, post_s, page.status, next_s, lines(srv.log()) - before);
  srv.stop();
  return r.status == 200 && page.status == 200 ? 0 : 1;
}

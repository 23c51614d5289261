// One post of the largest body the server takes, made of what a page's
// form carries: the shown values ("form_shown") stamping records that are
// no longer there, and parameters no form has.  The two users' cases send
// it (the server answers it and goes on serving); bench/bench_stamps_post
// times it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "tests/kal_pages.hpp"

namespace kal::big_post {

// The body of a post of about `bytes` bytes by the session's user to the
// repair page of repair 3: its shown values stamp `records` repairs of Ids
// no repair has (5,000,000 and on), beside `params` parameters of equal
// length that fill the rest.
inline std::string body(const std::string& code, std::size_t records, std::size_t params, std::size_t bytes) {
  std::string shown;
  for (std::size_t i = 0; i < records; ++i)
    shown += (i ? "," : "") + std::string("%23Naprawy.") + std::to_string(5000000 + i) + ":x.0";
  std::string out = "sess_code=" + code + "&n_31=e&Naprawy_Id=3&form_shown=" + kal::pages::percent_encode(shown);
  const std::size_t each = params == 0 || out.size() + params * 16 >= bytes ? 1 : (bytes - out.size()) / params - 8;
  for (std::size_t i = 0; i < params; ++i) out += "&p" + std::to_string(i) + "=" + std::string(each, 'v');
  return out;
}

// The request that posts the body to the page, as a browser sends it.
inline std::string request(const std::string& path, const std::string& body) {
  return "POST " + path +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The most the server takes of a request, head and body, in bytes
// (server/serv.cpp, max_send_buf_len), and a body that leaves room for the
// head within it.
inline constexpr std::size_t kMostRequest = 4000000, kMostBody = kMostRequest - 10000;

}  // namespace kal::big_post

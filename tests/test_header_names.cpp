// A request header never poses as what the server took from the request
// line or the body, whatever its name.
#include <gtest/gtest.h>

#include <string>

#include "lib/hashtbl.hpp"
#include "server/httputil.hpp"
#include "tests/kal_e2e.hpp"

namespace {

std::string value(hashtbl* t, const char* key) {
  const char* v = hashtbl_get_ptr(t, key);
  return v ? v : "<none>";
}

// Each header named below lower-cases to a key the server fills itself from the request line or
// the body. The expectations show those keys still hold the request line, its path without the
// query, and the body after a newline.
TEST(HeaderNames, NeverReplaceTheServersOwnKeys) {
  hashtbl* http = hashtbl_new(5000);
  hashtbl* query = hashtbl_new(5000);
  const std::string head =
      "POST /styl.css?a=1 HTTP/1.1\r\n"
      "ADDRESS0: GET /stop HTTP/1.0\r\n"
      "Address: /kalmitor.htm\r\n"
      "params: n_6=l\r\n"
      "Host: 127.0.0.1\r\n"
      "X-Address0: kept\r\n"
      "\r\n";
  // Both passes of the server: the head alone, then with its body.
  for (const std::string& text : {head, head + "b=2"}) {
    SCOPED_TRACE(text.size());
    parse_request(http, text.c_str());
    // parse_address reads the line filed under "address0". A header that had replaced it would set
    // "address" to "/stop" or "/kalmitor.htm" instead of "/styl.css".
    parse_address(http, query, hashtbl_get_ptr(http, "address0"));
    EXPECT_EQ(value(http, "address0"), "POST /styl.css?a=1 HTTP/1.1");
    EXPECT_EQ(value(http, "address"), "/styl.css");
    // The body follows a newline. The head alone gives "\n", and the head with "b=2" gives
    // "\nb=2".
    EXPECT_EQ(value(http, "params"), text == head ? "\n" : "\nb=2");
    EXPECT_EQ(value(http, "host"), "127.0.0.1") << "other headers are kept as ever";
    EXPECT_EQ(value(http, "x-address0"), "kept");
  }
  // Only the exact lower-case names count as server keys. "Address0" with a capital and the empty
  // string do not.
  for (const char* key : {"address0", "address", "params"}) EXPECT_TRUE(http_server_key(key)) << key;
  for (const char* key : {"host", "x-address0", "Address0", ""}) EXPECT_FALSE(http_server_key(key)) << key;
  hashtbl_delete(&http);
  hashtbl_delete(&query);
}

// The real program: a header named like the request line neither picks the
// page nor stops the server.
TEST(HeaderNamesE2E, AHeaderNamedLikeTheRequestLineChangesNothing) {
  kal::e2e::Server srv;
  ASSERT_TRUE(srv.start()) << srv.log();
  // The stylesheet request carries Address0 and Address headers that name the about page. The
  // reply must still be the stylesheet.
  const kal::e2e::HttpReply css = kal::e2e::parse_reply(
      srv.request("GET /styl.css HTTP/1.1\r\nHost: 127.0.0.1\r\nAddress0: GET /kalmitor.htm HTTP/1.1\r\n"
                  "Address: /kalmitor.htm\r\n\r\n"));
  EXPECT_EQ(css.status, 200);
  ASSERT_NE(css.header("Content-Type"), nullptr);
  EXPECT_EQ(*css.header("Content-Type"), "text/css");
  EXPECT_EQ(css.body.find("<HTML>"), std::string::npos) << "the about page came instead";

  // Three spellings of one header name, each of which lower-cases to "address0".
  for (const char* name : {"Address0", "address0", "ADDRESS0"}) {
    SCOPED_TRACE(name);
    const std::string body = "n_6=l";
    const kal::e2e::HttpReply page = kal::e2e::parse_reply(
        srv.request(std::string("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n") + name +
                    ": GET /stop HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("</HTML>"), std::string::npos) << "a whole page";
    // ASSERT rather than EXPECT, so that no further request goes to a server that has stopped.
    ASSERT_TRUE(srv.running()) << "stopped by a header";
  }
  EXPECT_EQ(srv.get("/?n_6=l").status, 200);
  // The header's value is not used, but the server logs that it was dropped.
  EXPECT_NE(srv.log().find("header 'address0' ignored"), std::string::npos);
  EXPECT_EQ(srv.stop(), 0) << srv.log().substr(0, 3000);
}

}  // namespace

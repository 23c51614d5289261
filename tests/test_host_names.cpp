// A request names this server in "Host" only by an IP address, localhost,
// the machine's own names or a name the settings list; any other name (a
// foreign site's name pointed at the workshop's machine) is refused before
// it reaches a session or a page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "server/host_names.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_pages.hpp"

namespace {

namespace fs = std::filesystem;

std::string machine_name() {
  char buf[HOST_NAME_MAX + 1] = {};
  return ::gethostname(buf, sizeof buf - 1) == 0 ? buf : "";
}

TEST(HostNames, WhatNamesThisServer) {
  const std::vector<std::string> names = {"localhost", "warsztat", "serwis.firma.pl"};
  struct Case {
    const char* host;  // NULL: no "Host" header
    bool ours;
  } cases[] = {
      {nullptr, true},
      {"", true},
      {"  ", true},
      {"127.0.0.1", true},
      {"127.0.0.1:3522", true},
      {"192.168.1.20:80", true},
      {" 10.0.0.7 ", true},
      {"[::1]", true},
      {"[::1]:3522", true},
      {"[fe80::1]:80", true},
      {"localhost:3522", true},
      {"LocalHost", true},
      {"localhost.", true},
      {"WARSZTAT:3522", true},
      {"serwis.firma.pl", true},
      {"serwis.firma.pl.:3522", true},
      {"evil.example", false},
      {"evil.example:3522", false},
      {"localhost.evil.example", false},
      {"warsztat.evil.example", false},
      {"firma.pl", false},
      {"127.0.0.1.evil.example", false},
      {"2130706433", false},  // no browser writes an address so
      {"::1", false},
      {"[::1", false},
      {"[evil.example]", false},
      {"[::1]x", false},
      {"localhost:port", false},
      {"localhost:123456", false},
      {":3522", false},
      {"127.0.0.1:80:80", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kal::host_names_this_server(c.host, names), c.ours) << (c.host ? c.host : "(none)");
}

TEST(HostNames, TheServersOwnNames) {
  std::vector<std::string> expected;
  auto add = [&](std::string n) {
    for (char& c : n)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!n.empty() && std::find(expected.begin(), expected.end(), n) == expected.end()) expected.push_back(n);
  };
  add("localhost");
  const std::string machine = machine_name();
  add(machine);
  add(machine.substr(0, machine.find('.')));
  const std::size_t machine_only = expected.size();
  for (const char* n : {"kalmitor.lan", "warsztat", "biuro.firma.pl", "magazyn"}) add(n);
  EXPECT_EQ(kal::host_own_names("kalmitor.lan", "Warsztat, biuro.firma.pl;magazyn"), expected);
  // An address to listen on is no name, nor is an empty setting.
  EXPECT_EQ(kal::host_own_names("0.0.0.0", nullptr).size(), machine_only);
  EXPECT_EQ(kal::host_own_names("127.0.0.1", " ,; ").size(), machine_only);
}

// The real program: a foreign name is refused with 421 and stores nothing,
// not even in the shipped state without users, where its log-in page would
// make an administrator's session; the server's own names are served.
TEST(HostNamesE2E, AForeignNameIsRefusedAndTheServersOwnAreServed) {
  kal::e2e::Server::Options o;
  o.files = {{"ustawienia.txt", kal::pages::settings_with({{"Nazwy_serwera", "warsztat.lan"}})}};
  kal::e2e::Server srv(o);
  ASSERT_TRUE(srv.start()) << srv.log();
  const std::string port = std::to_string(srv.port());
  const std::string enter =
      "sess_code=&action=" + kal::pages::url_encode(kal::pages::setting_of(srv.file("ustawienia.txt"), "Wejscie_text"));
  auto post = [&](const std::string& host_line, const std::string& target, const std::string& body) {
    return kal::e2e::parse_reply(srv.request("POST " + target + " HTTP/1.1\r\n" + host_line +
                                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                             std::to_string(body.size()) + "\r\n\r\n" + body));
  };
  auto nothing_stored = [&] {
    EXPECT_FALSE(fs::exists(srv.file("dat/Sessions.dat")));
    EXPECT_FALSE(fs::exists(srv.file("sess0001.txt")));
    EXPECT_FALSE(fs::exists(srv.file("dat/Users.dat")));
  };

  for (const std::string& host : std::vector<std::string>{"evil.example:" + port, "evil.example", "localhost.evil.example:" + port}) {
    SCOPED_TRACE(host);
    const kal::e2e::HttpReply in = post("Host: " + host + "\r\n", "/login.htm", enter);
    EXPECT_EQ(in.status, 421);
    EXPECT_EQ(in.body.find("sess_code="), std::string::npos);
    // Polish UI: "Program nie odpowiada pod nazwą" ("does not answer to the name").
    EXPECT_NE(in.body.find("nie odpowiada pod nazw\xC4\x85"), std::string::npos) << in.body;
    const kal::e2e::HttpReply page =
        kal::e2e::parse_reply(srv.request("GET /?n_6=l HTTP/1.1\r\nHost: " + host + "\r\n\r\n"));
    EXPECT_EQ(page.status, 421);
    nothing_stored();
  }
  // Nor does it stop the server from this machine.
  EXPECT_EQ(kal::e2e::parse_reply(srv.request("GET /stop HTTP/1.1\r\nHost: evil.example\r\n\r\n")).status, 421);
  ASSERT_TRUE(srv.running());
  EXPECT_NE(srv.log().find("its Host 'evil.example' is no name of this server"), std::string::npos);

  const std::string machine = machine_name();
  std::vector<std::string> own = {"",  // no Host header
                                  "127.0.0.1:" + port, "localhost:" + port, "LOCALHOST", "[::1]:" + port,
                                  "warsztat.lan:" + port};
  if (!machine.empty()) own.push_back(machine + ":" + port);
  for (const std::string& host : own) {
    SCOPED_TRACE(host.empty() ? "(no Host)" : host);
    const kal::e2e::HttpReply r = kal::e2e::parse_reply(
        srv.request("GET /?n_6=l HTTP/1.0\r\n" + (host.empty() ? std::string() : "Host: " + host + "\r\n") + "\r\n"));
    EXPECT_EQ(r.status, 200);
  }
  const kal::e2e::HttpReply in = post("Host: localhost:" + port + "\r\n", "/login.htm", enter);
  EXPECT_EQ(in.status, 200);
  EXPECT_NE(in.body.find("sess_code="), std::string::npos);
  EXPECT_EQ(srv.stop(), 0) << srv.log().substr(0, 3000);
}

}  // namespace

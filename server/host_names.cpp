/*
 * Decides whether a request's Host header names this server, and gathers the names the server
 * answers to. host_own_names collects localhost, the machine's full and short host names, a
 * listening host given by name and a settings list split on blanks, commas and semicolons. Each
 * name is lowered, loses a final dot and is kept once. host_names_this_server compares the
 * header's host against that list in the same form, and it accepts IP literals without a name
 * check. host_shown makes a header printable for messages.
 */
#include "server/host_names.hpp"

#include <arpa/inet.h>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <unistd.h>

namespace kal {

namespace {

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A name as names compare: lower case, without the final dot of a fully
// qualified name ("localhost." is "localhost").
std::string name_key(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return lowered(name);
}

// Up to five digits, with no range check; an empty text passes, so "name:" reads as the name.
bool is_port(std::string_view digits) {
  if (digits.size() > 5) return false;
  for (char d : digits)
    if (d < '0' || d > '9') return false;
  return true;
}

bool is_ipv4(const std::string& text) {
  in_addr a{};
  return ::inet_pton(AF_INET, text.c_str(), &a) == 1;
}

bool is_ipv6(const std::string& text) {
  in6_addr a{};
  return ::inet_pton(AF_INET6, text.c_str(), &a) == 1;
}

void add_name(std::vector<std::string>& names, std::string_view name) {
  if (name.empty()) return;
  std::string key = name_key(name);
  if (key.empty()) return;
  for (const std::string& n : names)
    if (n == key) return;
  names.push_back(std::move(key));
}

}  // namespace

bool host_names_this_server(const char* host_header, const std::vector<std::string>& names) {
  // A missing or blank header cannot be checked, so the request is taken as meant for this server.
  if (!host_header) return true;
  std::string_view value = host_header;
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty()) return true;

  if (value.front() == '[') {
    const std::size_t close = value.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = value.substr(close + 1);
    // After the closing bracket, only nothing or ":" with a port may follow; the part inside the
    // brackets must be an IPv6 address.
    if (!rest.empty() && (rest.front() != ':' || !is_port(rest.substr(1)))) return false;
    return is_ipv6(std::string(value.substr(1, close - 1)));
  }
  std::string_view host = value;
  if (const std::size_t colon = value.find(':'); colon != std::string_view::npos) {
    if (!is_port(value.substr(colon + 1))) return false;  // a second colon too: IPv6 without brackets
    host = value.substr(0, colon);
  }
  if (host.empty()) return false;
  // Any IPv4 literal is taken without comparing it with the server's addresses.
  if (is_ipv4(std::string(host))) return true;
  const std::string key = name_key(host);
  if (key.empty()) return false;
  for (const std::string& n : names)
    if (name_key(n) == key) return true;
  return false;
}

std::vector<std::string> host_own_names(const char* listen_host, const char* settings) {
  std::vector<std::string> names;
  add_name(names, "localhost");
  // The buffer is zeroed and one byte is kept back, so the name stays terminated even when
  // gethostname truncates it.
  char buf[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buf, sizeof buf - 1) == 0) {
    const std::string_view full = buf;
    add_name(names, full);
    // The short name is the part before the first dot. A name without a dot yields itself again,
    // which add_name skips.
    add_name(names, full.substr(0, full.find('.')));
  }
  // Literal addresses are skipped because the header check accepts those on their own.
  if (listen_host && *listen_host && !is_ipv4(listen_host) && !is_ipv6(listen_host)) add_name(names, listen_host);
  std::string_view list = settings ? settings : "";
  while (!list.empty()) {
    const std::size_t start = list.find_first_not_of(" \t,;");
    if (start == std::string_view::npos) break;
    list.remove_prefix(start);
    const std::size_t end = list.find_first_of(" \t,;");
    add_name(names, list.substr(0, end));
    list.remove_prefix(end == std::string_view::npos ? list.size() : end);
  }
  return names;
}

std::string host_shown(std::string_view host_header) {
  std::string out;
  // At most 100 bytes are shown, and every byte outside printable ASCII, blanks included, becomes
  // "?".
  for (char c : host_header.substr(0, 100)) out += c > ' ' && c < 0x7F ? c : '?';
  return out;
}

}  // namespace kal

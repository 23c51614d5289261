// The names under which a request may reach this server (its "Host" header).
//
// A page of another site whose name that site's DNS points at the workshop's
// machine (DNS rebinding) reaches the program with that site's name in
// "Host", and would read its pages as the site's own.  So a request names
// this server only by an IP address (v4, or v6 in brackets), "localhost",
// the machine's own host names (gethostname() and its first label), the
// host the server was told to listen on, or a name the setting
// kal::kHostNamesSetting lists; any other name is refused before the request
// reaches a session or a page.  A request without "Host" (HTTP/1.0 clients,
// the watchdog) names nothing and is served as it always was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kal {

// The setting that lists further names of this server (the names the
// workshop's network gives the machine), separated by blanks, commas or
// semicolons.
inline constexpr char kHostNamesSetting[] = "Nazwy_serwera";

// Whether a "Host" header's value (NULL: the request has none) names this
// server: an IPv4 address, an IPv6 address in brackets, or one of names
// (compared without regard to case, a final dot aside), each with or
// without ":" and a port.  An empty value names nothing else and passes; a
// malformed one (a port that is no number, an IPv6 address without its
// brackets) does not.
bool host_names_this_server(const char* host_header, const std::vector<std::string>& names);

// The names of this server: "localhost", the machine's host name and its
// first label, listen_host when it is a name (not an address), and the names
// the setting lists (settings: the setting's value, NULL when unset).
std::vector<std::string> host_own_names(const char* listen_host, const char* settings);

// The host of a "Host" value as it may go into a console line or a page:
// printable ASCII only (anything else as "?"), at most 100 characters.
std::string host_shown(std::string_view host_header);

}  // namespace kal

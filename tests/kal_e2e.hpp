// End-to-end runs of the real kalmitor program.
//
//   kal::e2e::Server srv;                      // a copy of data/ in a temp dir
//   ASSERT_TRUE(srv.start()) << srv.log();     // on a free 127.0.0.1 port
//   auto r = srv.get("/?echo=1");              // raw HTTP over a socket
//   EXPECT_EQ(r.status, 200);
//   EXPECT_EQ(srv.stop(), 0);                  // "GET /stop", exit status
//
// The install directory is a fresh copy of a data directory (the repo's
// data/ by default; empty when there is none) with the test's own files
// written over it, the program's console output goes to a log file beside
// it, and everything is removed when the Server goes out of scope.  The
// program runs as "kalmitor -console HttpHost=127.0.0.1 HttpPort=<port>
// Install_Dir=<install directory>" and the further arguments.  A server that does not end after "GET /stop" is killed,
// and so is one whose test process dies.  restart() starts it again on the
// install directory as a kill left it.
//
// The test program needs KAL_KALMITOR_PATH (the program's path) and
// KAL_SOURCE_DIR as compile definitions.
#pragma once

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#ifndef KAL_KALMITOR_PATH
#error "KAL_KALMITOR_PATH must name the kalmitor program"
#endif

namespace kal::e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, 0 when it has passed.
int ms_left(Clock::time_point deadline);

// A port on 127.0.0.1 that nothing listens on right now.
std::uint16_t free_port();

// A reply as the server sent it.
struct HttpReply {
  std::string raw;          // every byte received
  std::string status_line;  // without CR LF
  int status = 0;           // 0 when nothing parseable came
  std::vector<std::pair<std::string, std::string>> headers;  // in order
  std::string body;

  // The value of the first header of that name (any case); NULL when none.
  const std::string* header(std::string_view name) const;
};

HttpReply parse_reply(std::string raw);

// One client connection to 127.0.0.1, for tests that need to control what is
// sent when.  A client may come from another loopback address ("127.0.0.2"),
// which the server sees as another machine.
class Client {
 public:
  explicit Client(std::uint16_t port, const char* from = nullptr);
  ~Client() { close(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool send(std::string_view bytes);
  void shutdown_write();
  // Everything until the server closes, or until the timeout.
  std::string read_all(int timeout_ms = 15000, bool* closed = nullptr);
  void close();

 private:
  int fd_ = -1;
};

class Server {
 public:
  struct Options {
    // The program to run; empty: KAL_KALMITOR_PATH.
    std::string program;
    // Copied into the install directory; empty or missing: an empty one.
    std::string data_dir = KAL_SOURCE_DIR "/data";
    // Files written into the install directory after the copy: a path
    // relative to it and the file's bytes.
    std::vector<std::pair<std::string, std::string>> files;
    // Further command-line arguments.
    std::vector<std::string> args;
    // When not empty, the whole command line instead (after the program).
    std::vector<std::string> command;
    // The port to use; 0 picks a free one.
    std::uint16_t port = 0;
    // Environment variables ("NAME=value") set for the program on top of
    // the test's own.
    std::vector<std::string> env;
    // When not empty, the program is run through this command (a program
    // and its arguments, such as setpriv's), which runs the rest.
    std::vector<std::string> wrapper;
    // Called by start() with the install directory once its files are in
    // place, before the program runs (to change owners or modes).
    std::function<void(const std::string&)> prepare;
    int start_timeout_ms = 15000;
  };

  Server() : Server(Options{}) {}
  explicit Server(Options o);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Copies the data, starts the program and waits until it accepts
  // connections.  False when it does not come up (see log()).
  bool start();

  // Starts the program again on the install directory as it is (after it
  // stopped or was killed); nothing is copied, the log goes on.
  bool restart();

  // Stops it with SIGKILL, in the middle of whatever it does, and waits
  // for the end.
  void kill();

  bool running();

  // "GET /stop" from 127.0.0.1, then waits for the end; kills the program
  // when it does not end in time.  Its exit status; -1 when it had to be
  // killed or was not running.
  int stop(int timeout_ms = 15000);

  // Waits for the program to end by itself; kills it after the timeout.
  int wait_exit(int timeout_ms);

  // Sends raw bytes on a new connection and reads until the server closes.
  // from: the loopback address to come from (NULL: the system's choice).
  std::string request(std::string_view raw, int timeout_ms = 15000, const char* from = nullptr);
  HttpReply get(std::string_view target, std::string_view version = "HTTP/1.1", const char* from = nullptr);
  HttpReply post(std::string_view target, std::string_view body,
                 std::string_view type = "application/x-www-form-urlencoded", const char* from = nullptr);

  std::uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& install_dir() const { return install_; }
  std::string file(std::string_view name) const;
  // The program's console output so far.
  std::string log() const;
  // Waits until the console output says the text; false after the timeout.
  bool wait_log(std::string_view text, int timeout_ms = 20000) const;
  // The scheduled backup of the start-up writes the tables' exports
  // ("naprawy.csv") and may set the backup path: waits until it is done.
  bool wait_start_backup(int timeout_ms = 20000) const { return wait_log("do_backup(): ", timeout_ms); }
  // Resident memory of the running program in KiB; -1 when unknown.
  long rss_kb() const;

 private:
  // Runs the program and waits until it accepts connections.  Another
  // program may take the port between our look and the bind: then try
  // another one.
  bool launch();
  static int decode(int st);
  bool spawn();
  // 1 listening; 0 the program ended at once (the port was taken: try
  // another); -1 it did not come up.
  int wait_listening();
  // Whether the program holds the socket that listens on the port.
  bool listens_itself() const;

  Options opt_;
  std::string root_, install_, log_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  int exit_status_ = -1;
};

// Freed memory waits in the sanitizer's quarantine before it is reused;
// keep that small, so that the program's resident size says what it keeps.
void small_quarantine(Server::Options& o);

}  // namespace kal::e2e

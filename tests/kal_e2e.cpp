// The bodies of tests/kal_e2e.hpp, compiled once for every test program.
#include "tests/kal_e2e.hpp"

namespace kal::e2e {

// Milliseconds from now until the deadline, clamped at zero, so a deadline that has passed gives
// 0. poll() then returns at once instead of taking a negative count as a wait with no end.
int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Binds a loopback socket to port 0 and reads back the port the kernel picked; 0 when the socket,
// bind or getsockname fails. The socket is closed before returning, so the port is only known to
// be free at that moment, which is why launch() may try again with a new one.
std::uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// Name lengths are compared first, then each byte case-insensitively, so "content-type" finds
// "Content-Type". Returns a pointer into headers, the first match; nullptr when no header has the
// name.
const std::string* HttpReply::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (h.first.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(h.first[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return &h.second;
  }
  return nullptr;
}

// Splits the text at the first blank line: the status line and headers before it, the body after
// it, unchanged (no chunk decoding, no Content-Length check). Without a blank line the whole text
// is head and the body is empty.
HttpReply parse_reply(std::string raw) {
  HttpReply r;
  r.raw = std::move(raw);
  std::size_t end = r.raw.find("\r\n\r\n");
  std::string head = r.raw.substr(0, end);
  r.body = end == std::string::npos ? std::string() : r.raw.substr(end + 4);
  std::size_t pos = 0;
  bool first = true;
  // `<=` lets the last line, which has no CRLF after it, be read. After that line pos passes
  // head.size() and the loop ends; an empty head gives one pass with an empty status line.
  while (pos <= head.size()) {
    std::size_t eol = head.find("\r\n", pos);
    if (eol == std::string::npos) eol = head.size();
    std::string line = head.substr(pos, eol - pos);
    pos = eol + 2;
    if (first) {
      r.status_line = line;
      first = false;
      std::size_t sp = line.find(' ');
      // The number after the first space, taken only from lines starting with "HTTP/": "HTTP/1.1
      // 404 Not Found" gives 404.
      if (line.rfind("HTTP/", 0) == 0 && sp != std::string::npos) r.status = std::atoi(line.c_str() + sp + 1);
      continue;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    // Only one leading space is dropped: "Content-Type: text/html" gives the value "text/html".
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    r.headers.emplace_back(line.substr(0, colon), value);
  }
  return r;
}

Client::Client(std::uint16_t port, const char* from) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  if (from) {
    sockaddr_in here{};
    here.sin_family = AF_INET;
    if (::inet_pton(AF_INET, from, &here.sin_addr) != 1 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0) {
      close();
      return;
    }
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) close();
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed peer
// into an error instead of a SIGPIPE that would end the test program.
bool Client::send(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return fd_ >= 0;
}

// A half close: the server sees the end of the request while its reply can still be read.
void Client::shutdown_write() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

// Reads until the peer closes, recv fails, or timeout_ms passes, counted over the whole read and
// not per chunk. *closed is set only when recv returns 0 or fails; a timeout leaves it false. What
// arrived is returned either way.
std::string Client::read_all(int timeout_ms, bool* closed) {
  std::string out;
  if (closed) *closed = false;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char buf[65536];
  while (fd_ >= 0) {
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, ms_left(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (closed) *closed = true;
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

void Client::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Each server gets a temporary directory of its own, with install_ inside it. When mkdtemp fails
// root_ stays empty, and start() then refuses.
Server::Server(Options o) : opt_(std::move(o)) {
  char tmpl[] = "/tmp/kal_e2e_XXXXXX";
  if (::mkdtemp(tmpl)) {
    root_ = tmpl;
    install_ = (fs::path(root_) / "install").string();
  }
}

Server::~Server() {
  if (pid_ > 0) {
    stop();
  }
  if (!root_.empty()) {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
}

// Rebuilds the install directory: it removes the old one, copies data_dir recursively, writes
// opt_.files (creating their directories), runs prepare on the result, then launches. Copy errors
// are ignored; only a failed file write stops it. log_ is set here, so restart() needs a start()
// first.
bool Server::start() {
  if (root_.empty() || pid_ > 0) return false;
  std::error_code ec;
  fs::remove_all(install_, ec);
  if (!opt_.data_dir.empty() && fs::is_directory(opt_.data_dir, ec))
    fs::copy(opt_.data_dir, install_, fs::copy_options::recursive, ec);
  fs::create_directories(install_, ec);
  for (const auto& [name, bytes] : opt_.files) {
    const fs::path path = fs::path(install_) / name;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) return false;
  }
  if (opt_.prepare) opt_.prepare(install_);
  log_ = (fs::path(root_) / "kalmitor.log").string();
  return launch();
}

// Launches again on the same install directory and log, without rebuilding them; only once a
// start() has run and the process has gone.
bool Server::restart() {
  if (root_.empty() || log_.empty() || pid_ > 0) return false;
  return launch();
}

// Ends the process without a /stop request and reaps it, so exit_status_ becomes 128 + 9 = 137.
void Server::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int st = 0;
  ::waitpid(pid_, &st, 0);
  pid_ = -1;
  exit_status_ = decode(st);
}

// A waitpid that does not block: once the child has gone, its status is kept and pid_ is cleared,
// so later calls return false without a wait.
bool Server::running() {
  if (pid_ <= 0) return false;
  int st = 0;
  pid_t r = ::waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    exit_status_ = decode(st);
    pid_ = -1;
    return false;
  }
  return true;
}

// Sends GET /stop and reads the reply before waiting for the exit. timeout_ms is used for the read
// and again for the wait, so this can take up to twice it; past that the process is killed.
int Server::stop(int timeout_ms) {
  if (pid_ <= 0) return exit_status_;
  {
    Client c(port_);
    if (c.ok() && c.send("GET /stop HTTP/1.0\r\n\r\n")) c.read_all(timeout_ms);
  }
  return wait_exit(timeout_ms);
}

// The exit status, or -1 when the process had to be killed at the deadline. With a timeout of 0
// the process gets a single running() check before the kill.
int Server::wait_exit(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (pid_ > 0) {
    if (!running()) return exit_status_;
    if (ms_left(deadline) == 0) {
      ::kill(pid_, SIGKILL);
      int st = 0;
      ::waitpid(pid_, &st, 0);
      pid_ = -1;
      exit_status_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exit_status_;
}

// The bytes go out as given and the reply is read until the server closes or timeout_ms passes;
// empty when the connection or the send fails.
std::string Server::request(std::string_view raw, int timeout_ms, const char* from) {
  Client c(port_, from);
  if (!c.ok() || !c.send(raw)) return {};
  return c.read_all(timeout_ms);
}

// The version comes from the caller, and read_all returns only when the server closes the
// connection or 15 s have passed.
HttpReply Server::get(std::string_view target, std::string_view version, const char* from) {
  std::string req = "GET " + std::string(target) + " " + std::string(version) + "\r\nHost: 127.0.0.1\r\n\r\n";
  return parse_reply(request(req, 15000, from));
}

HttpReply Server::post(std::string_view target, std::string_view body, std::string_view type, const char* from) {
  std::string req = "POST " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
                    std::string(type) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                    std::string(body);
  return parse_reply(request(req, 15000, from));
}

std::string Server::file(std::string_view name) const { return (fs::path(install_) / name).string(); }

std::string Server::log() const {
  std::ifstream in(log_, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Re-reads the whole log every 50 ms until text appears. The check comes before the deadline test,
// so a timeout of 0 still checks once.
bool Server::wait_log(std::string_view text, int timeout_ms) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (log().find(text) == std::string::npos) {
    if (ms_left(deadline) == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// VmRSS from /proc/<pid>/status: "VmRSS:   12345 kB" gives 12345, since atol skips the spaces and
// stops at " kB". -1 when nothing runs or the line is missing.
long Server::rss_kb() const {
  if (pid_ <= 0) return -1;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Up to five tries, each with a new free_port(), when the server exits for a failed bind. A fixed
// opt_.port gets one try only; a failed spawn or any other failed start ends at once.
bool Server::launch() {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (opt_.port != 0 && attempt > 0) return false;
    port_ = opt_.port != 0 ? opt_.port : free_port();
    if (port_ == 0) continue;
    if (!spawn()) return false;
    int r = wait_listening();
    if (r == 1) return true;
    if (r < 0) return false;
  }
  return false;
}

// A normal exit gives its code; a signal gives 128 + its number, so SIGKILL gives 137.
int Server::decode(int st) {
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  return 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
}

// Every string of argv and envp is built before vfork, because the child may only make system
// calls. opt_.command, when given, replaces the default console arguments together with opt_.args.
bool Server::spawn() {
  std::vector<std::string> args = opt_.wrapper;
  args.push_back(opt_.program.empty() ? std::string(KAL_KALMITOR_PATH) : opt_.program);
  if (opt_.command.empty()) {
    args.insert(args.end(), {"-console", "HttpHost=127.0.0.1", "HttpPort=" + std::to_string(port_),
                             "Install_Dir=" + install_});
    args.insert(args.end(), opt_.args.begin(), opt_.args.end());
  } else {
    args.insert(args.end(), opt_.command.begin(), opt_.command.end());
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_texts;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const auto& mine : opt_.env) {
      auto eq = mine.find('=');
      // The comparison includes the '=', so an entry for "A" does not take the place of "AB=...".
      if (eq != std::string::npos && entry.substr(0, eq + 1) == std::string_view(mine).substr(0, eq + 1))
        replaced = true;
    }
    if (!replaced) env_texts.emplace_back(entry);
  }
  env_texts.insert(env_texts.end(), opt_.env.begin(), opt_.env.end());
  std::vector<char*> envp;
  for (auto& e : env_texts) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Opened for appending, so output from a restart follows the earlier output. stdout and stderr
  // both go to it.
  int log_fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (log_fd < 0 || null_fd < 0) {
    if (log_fd >= 0) ::close(log_fd);
    if (null_fd >= 0) ::close(null_fd);
    return false;
  }
  // Taken before the fork, so the child can see whether the parent died before PR_SET_PDEATHSIG
  // took effect.
  const pid_t parent = ::getpid();
  // vfork: the child borrows this process's memory until its exec instead
  // of copying its page tables, which for a sanitized test process cost a
  // tenth of a second of processor time at every start.
  pid_t pid = ::vfork();
  if (pid == 0) {
    // Only system calls from here to exec: the memory is the parent's.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(126);
    ::dup2(null_fd, 0);
    ::dup2(log_fd, 1);
    ::dup2(log_fd, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(log_fd);
  ::close(null_fd);
  // The parent closes its copies of the fds in every case; the child has its own copies from dup2.
  if (pid < 0) return false;
  pid_ = pid;
  return true;
}

// 1 once the process listens on port_ itself. 0 when it exited with 253 (-3 as an exit byte), so
// launch() tries another port. -1 on any other exit, or at the timeout after a kill.
int Server::wait_listening() {
  auto deadline = Clock::now() + std::chrono::milliseconds(opt_.start_timeout_ms);
  while (ms_left(deadline) > 0) {
    if (!running()) return exit_status_ == 256 - 3 ? 0 : -1;  // init(): -3 bind failed
    Client c(port_);
    // Another test's server may have taken the port first: ours then
    // fails to bind and goes, and a connection alone would reach the
    // other one.
    if (c.ok() && listens_itself()) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  wait_exit(0);
  return -1;
}

// Collects the inodes of listening IPv4 sockets on port_ from /proc/net/tcp, then looks for a
// descriptor of the server process that links to one of them. Local "0100007F:0DC2" has port
// 0x0DC2 = 3522.
bool Server::listens_itself() const {
  std::vector<std::string> sockets;
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  // Skips the heading line.
  std::getline(tcp, line);
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const std::size_t colon = local.find(':');
    if (state != "0A" || colon == std::string::npos) continue;  // 0A: listening
    if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port_) sockets.push_back("socket:[" + inode + "]");
  }
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
    const std::string target = fs::read_symlink(fd.path(), ec).string();
    for (const std::string& s : sockets)
      if (target == s) return true;
  }
  return false;
}

// Under AddressSanitizer, appends quarantine_size_mb=1 to any ASAN_OPTIONS already set, joined by
// ':'. spawn() drops the inherited entry of the same name, so this one is used; in other builds
// nothing is changed.
void small_quarantine(Server::Options& o) {
#if defined(__SANITIZE_ADDRESS__)
  const char* asan = std::getenv("ASAN_OPTIONS");
  o.env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && *asan ? ":" : "") +
                  "quarantine_size_mb=1");
#else
  (void)o;
#endif
}

}  // namespace kal::e2e

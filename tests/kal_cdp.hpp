// A headless Chromium driven as a person drives it: open a page, type into
// its fields, press its buttons, read what it shows, take screenshots.  The
// browser runs with --remote-debugging-pipe and is spoken to in its DevTools
// protocol (JSON messages ended by NUL on the fds 3 and 4), so no network
// port and no helper package are needed.
//
//   kal::cdp::Browser b;                     // skipped by the caller when !b.ok()
//   b.open("http://127.0.0.1:3522/...");     // waits for the load
//   b.eval("document.title");                // the value as text (JSON for objects)
//   b.submit("document.querySelector('input[value=Szukaj]').click()");
//   b.type_keys("abc"); b.press_enter();    // real key events in the focused field
//   b.back();                                // the browser's Back button
//   b.screenshot(path);
//   b.dialogs(); b.errors();                 // alerts that opened, script errors
//
// The browser binary: KAL_CHROMIUM, else Debian's chromium (tools/deps.sh).
// The browsers of a test program that are not open at the same time share
// one Chromium, each in a browser context of its own (see Browser).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace kal::cdp {

inline std::string chromium_path() {
  if (const char* env = std::getenv("KAL_CHROMIUM"); env && *env) return env;
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/lib/chromium/chromium"})
    if (::access(p, X_OK) == 0) return p;
  return "";
}

// A JSON string literal of a text.
inline std::string quote(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 0x20) {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", c);
      o += u;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

// The string value of the first "key":"..." in a message, unescaped (UTF-8);
// "" when there is none.
inline std::string string_field(const std::string& msg, const std::string& key) {
  const std::string tag = "\"" + key + "\":\"";
  std::size_t i = msg.find(tag);
  if (i == std::string::npos) return "";
  std::string out;
  for (i += tag.size(); i < msg.size() && msg[i] != '"'; ++i) {
    if (msg[i] != '\\') {
      out += msg[i];
      continue;
    }
    const char e = msg[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        unsigned cp = static_cast<unsigned>(std::stoul(msg.substr(i + 1, 4), nullptr, 16));
        i += 4;
        if (cp >= 0xD800 && cp < 0xDC00 && msg.compare(i + 1, 2, "\\u") == 0) {
          const unsigned lo = static_cast<unsigned>(std::stoul(msg.substr(i + 3, 4), nullptr, 16));
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          i += 6;
        }
        if (cp < 0x80) {
          out += static_cast<char>(cp);
        } else if (cp < 0x800) {
          out += static_cast<char>(0xC0 | (cp >> 6));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
          out += static_cast<char>(0xE0 | (cp >> 12));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (cp >> 18));
          out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        break;
      }
      default: out += e;
    }
  }
  return out;
}

inline std::string base64_decode(const std::string& in) {
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  int bits = 0, acc = 0;
  for (char c : in) {
    const int v = val(c);
    if (v < 0) continue;
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

namespace detail {

// A Chromium process and the pipe to it; the process is ended, with the
// processes it started, when this goes.
struct Chromium {
  std::string dir, buf;
  // A context a browser of the program left, with its page (blank, its
  // history forgotten), which the next browser of the same size takes.
  std::string spare_context, spare_session;
  int spare_width = 0, spare_height = 0;
  pid_t pid = -1;
  int out = -1, in = -1, next_id = 0;
  bool in_use = false, ended = false;

  Chromium(int width, int height) {
    const std::string exe = chromium_path();
    if (exe.empty()) return;
    char tmpl[] = "/tmp/kal_cdp_XXXXXX";
    if (!::mkdtemp(tmpl)) return;
    dir = tmpl;
    int to_browser[2], from_browser[2];
    if (::pipe2(to_browser, O_CLOEXEC) != 0) return;
    if (::pipe2(from_browser, O_CLOEXEC) != 0) {
      ::close(to_browser[0]);
      ::close(to_browser[1]);
      return;
    }
    std::vector<std::string> args = {exe,
                                     "--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--disable-dev-shm-usage",
                                     "--hide-scrollbars",
                                     "--remote-debugging-pipe",
                                     "--user-data-dir=" + dir + "/profile",
                                     "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                                     "about:blank"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, (dir + "/log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, to_browser[0], 3);
    posix_spawn_file_actions_adddup2(&fa, from_browser[1], 4);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its own group, ended as one
    posix_spawnattr_setpgroup(&attr, 0);
    const int rc = ::posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(to_browser[0]);
    ::close(from_browser[1]);
    out = to_browser[1];
    in = from_browser[0];
    if (rc != 0) pid = -1;
  }
  ~Chromium() {
    if (out >= 0) ::close(out);
    if (in >= 0) ::close(in);
    if (pid > 0) {
      ::kill(-pid, SIGKILL);
      int st = 0;
      if (!ended) ::waitpid(pid, &st, 0);
    }
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  Chromium(const Chromium&) = delete;
  Chromium& operator=(const Chromium&) = delete;

  bool running() {
    if (pid <= 0 || ended) return false;
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) ended = true;
    return !ended;
  }
};

// The Chromium that the browsers of a test program take in turn, each in a
// browser context of its own (cookies, storage and cache of its own, as in a
// fresh browser): starting one costs some seconds of processor time.  It
// ends with the program.
inline std::unique_ptr<Chromium>& shared_chromium() {
  static std::unique_ptr<Chromium> c;
  return c;
}

}  // namespace detail

class Browser {
 public:
  // A browser whose page is width x height pixels.  While no other browser
  // of the program is open it is a context of the shared Chromium; else a
  // Chromium of its own.
  explicit Browser(int width = 1280, int height = 900) {
    if (chromium_path().empty()) return;
    auto& shared = detail::shared_chromium();
    if (!shared || !shared->in_use) {
      for (int attempt = 0; attempt < 2 && !ok_; ++attempt) {
        if (!shared || !shared->running() || attempt > 0) shared = std::make_unique<detail::Chromium>(1280, 900);
        chromium_ = shared.get();
        chromium_->in_use = true;
        if (take_spare(width, height)) break;
        open_context(width, height);
        if (!ok_) chromium_->in_use = false;
      }
      return;
    }
    own_ = std::make_unique<detail::Chromium>(width, height);
    chromium_ = own_.get();
    if (chromium_->pid <= 0) return;
    // A page of its own, attached with a session of the protocol.
    const std::string target = string_field(call("Target.createTarget", "{\"url\":\"about:blank\"}"), "targetId");
    if (target.empty()) return;
    attach(target);
  }

  ~Browser() {
    if (!chromium_ || own_) return;
    chromium_->in_use = false;
    if (keep_as_spare()) return;
    // The context's pages close with it; a Chromium that does not answer is
    // not taken again.
    if (context_.empty() ||
        call("Target.disposeBrowserContext", "{\"browserContextId\":" + quote(context_) + "}").empty())
      detail::shared_chromium().reset();
  }
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  bool ok() const { return ok_; }

  // Opens the address and waits for its load.
  bool open(const std::string& url) {
    loaded_ = false;
    call("Page.navigate", "{\"url\":" + quote(url) + "}", true);
    return wait_load();
  }
  // Runs the script (a click on a submit button) and waits for the page it
  // leads to.
  bool submit(const std::string& script) {
    loaded_ = false;
    eval(script);
    return wait_load();
  }
  // The browser's Back button: the page before shows again, restored from
  // the browser's own memory when it keeps it (the program then hears
  // nothing).  Waits until it shows.
  bool back() {
    const std::string from = eval("location.href");
    eval("history.back(); 'ok'");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (eval("location.href") != from && eval("document.readyState") == "complete") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The value of a script expression as text.
  std::string eval(const std::string& expression) {
    const std::string r =
        call("Runtime.evaluate", "{\"expression\":" + quote(expression) + ",\"returnByValue\":true}", true);
    return string_field(r, "value");
  }
  bool screenshot(const std::string& path) {
    const std::string r = call("Page.captureScreenshot", "{\"format\":\"png\"}", true);
    const std::string png = base64_decode(string_field(r, "data"));
    std::ofstream(path, std::ios::binary) << png;
    return png.size() > 8;
  }
  // Types the text (UTF-8) into the focused element as a person does: a key
  // press for every character.
  void type_keys(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
      std::size_t n = 1;
      const unsigned char c = static_cast<unsigned char>(utf8[i]);
      if (c >= 0xF0) n = 4;
      else if (c >= 0xE0) n = 3;
      else if (c >= 0xC0) n = 2;
      const std::string ch = quote(utf8.substr(i, n));
      call("Input.dispatchKeyEvent", "{\"type\":\"keyDown\",\"text\":" + ch + ",\"unmodifiedText\":" + ch +
                                         ",\"key\":" + ch + "}", true);
      call("Input.dispatchKeyEvent", "{\"type\":\"keyUp\",\"key\":" + ch + "}", true);
      i += n;
    }
  }
  // Presses Enter in the focused element and waits for the page it leads
  // to; false when none loads.
  bool press_enter() {
    loaded_ = false;
    const std::string key = "\"key\":\"Enter\",\"code\":\"Enter\",\"windowsVirtualKeyCode\":13,\"nativeVirtualKeyCode\":13";
    call("Input.dispatchKeyEvent", "{\"type\":\"keyDown\"," + key + ",\"text\":\"\\r\"}", true);
    call("Input.dispatchKeyEvent", "{\"type\":\"keyUp\"," + key + "}", true);
    return wait_load();
  }
  // What opened dialogs (alert, confirm) said; what scripts threw.
  const std::vector<std::string>& dialogs() const { return dialogs_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  // Sends a command (on the page's session when on_page) and returns its
  // answer; events that come meanwhile are noted.
  std::string call(const std::string& method, const std::string& params, bool on_page = false) {
    if (!chromium_) return "";
    const int id = ++chromium_->next_id;
    std::string msg = "{\"id\":" + std::to_string(id) + ",\"method\":" + quote(method) + ",\"params\":" + params;
    if (on_page) msg += ",\"sessionId\":" + quote(session_);
    msg += "}";
    msg.push_back('\0');
    if (!write_all(msg)) return "";
    const std::string tag = "{\"id\":" + std::to_string(id) + ",";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      std::string m;
      if (!read_message(m, deadline)) return "";
      if (m.compare(0, tag.size(), tag) == 0) return m;
      note_event(m);
    }
  }

  bool wait_load() {
    if (!chromium_) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!loaded_) {
      std::string m;
      if (!read_message(m, deadline)) return false;
      note_event(m);
    }
    return true;
  }

  void note_event(const std::string& m) {
    // Only what this browser's page says (the pages of a context closed
    // before may still speak).
    if (session_.empty() || m.find("\"sessionId\":" + quote(session_)) == std::string::npos) return;
    if (m.find("\"method\":\"Page.loadEventFired\"") != std::string::npos) loaded_ = true;
    if (m.find("\"method\":\"Page.javascriptDialogOpening\"") != std::string::npos) {
      dialogs_.push_back(string_field(m, "message"));
      // Close it, or the page would wait for a person forever.
      const int id = ++chromium_->next_id;
      std::string close = "{\"id\":" + std::to_string(id) +
                          ",\"method\":\"Page.handleJavaScriptDialog\",\"params\":{\"accept\":true},\"sessionId\":" +
                          quote(session_) + "}";
      close.push_back('\0');
      write_all(close);
    }
    if (m.find("\"method\":\"Runtime.exceptionThrown\"") != std::string::npos) errors_.push_back(m);
  }

  bool write_all(const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
      const ssize_t n = ::write(chromium_->out, s.data() + done, s.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool read_message(std::string& m, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      const std::size_t end = chromium_->buf.find('\0');
      if (end != std::string::npos) {
        m = chromium_->buf.substr(0, end);
        chromium_->buf.erase(0, end + 1);
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      pollfd p{chromium_->in, POLLIN, 0};
      const int r = ::poll(&p, 1, static_cast<int>(left));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      char chunk[65536];
      const ssize_t n = ::read(chromium_->in, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      chromium_->buf.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Leaves the context, its page blank and its history forgotten, for the
  // next browser of the program (a new context costs Chromium most of a
  // second of processor time); false when it can't be left so.
  bool keep_as_spare() {
    if (!ok_ || context_.empty() || !chromium_->spare_context.empty()) return false;
    if (!open("about:blank")) return false;
    if (call("Page.resetNavigationHistory", "{}", true).empty()) return false;
    chromium_->spare_context = context_;
    chromium_->spare_session = session_;
    chromium_->spare_width = width_;
    chromium_->spare_height = height_;
    return true;
  }
  bool take_spare(int width, int height) {
    if (chromium_->spare_context.empty() || chromium_->spare_width != width || chromium_->spare_height != height)
      return false;
    context_ = chromium_->spare_context;
    session_ = chromium_->spare_session;
    chromium_->spare_context.clear();
    chromium_->spare_session.clear();
    width_ = width;
    height_ = height;
    ok_ = true;
    return true;
  }

  // A context of the shared Chromium with a page of width x height pixels.
  void open_context(int width, int height) {
    if (chromium_->pid <= 0) return;
    context_ = string_field(call("Target.createBrowserContext", "{}"), "browserContextId");
    if (context_.empty()) return;
    const std::string target = string_field(
        call("Target.createTarget", "{\"url\":\"about:blank\",\"browserContextId\":" + quote(context_) +
                                        ",\"newWindow\":true,\"width\":" + std::to_string(width) +
                                        ",\"height\":" + std::to_string(height) + "}"),
        "targetId");
    if (target.empty()) return;
    width_ = width;
    height_ = height;
    attach(target);
  }
  void attach(const std::string& target) {
    session_ = string_field(call("Target.attachToTarget", "{\"targetId\":" + quote(target) + ",\"flatten\":true}"),
                            "sessionId");
    if (session_.empty()) return;
    call("Page.enable", "{}", true);
    call("Runtime.enable", "{}", true);
    ok_ = true;
  }

  std::unique_ptr<detail::Chromium> own_;
  detail::Chromium* chromium_ = nullptr;
  std::string context_, session_;
  int width_ = 0, height_ = 0;
  bool ok_ = false, loaded_ = false;
  std::vector<std::string> dialogs_, errors_;
};

}  // namespace kal::cdp

// What a press says of itself, decided where the request ends from what it
// wrote (mages/mgs_form_shown.hpp).
#include "mages/mgs_form_shown.hpp"
#include "mages/mgs_form_shown_internal.hpp"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/convert.hpp"
#include "platform/commit.hpp"
#include "server/form_labels.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"

namespace kal::form_shown_internal {

namespace {

struct said_state {
  std::optional<form_correction> correction;
  bool refused = false;
  bool repeated = false;
};

said_state& said() {
  static said_state s;
  return s;
}

// The variables of the correction the request typed and no writer stored.
std::vector<std::string> typed_not_stored(const form_correction& c) {
  std::vector<std::string> out;
  for (const std::string& v : c.vars)
    if (var_typed(v.c_str()) && !var_stored_now(v.c_str())) out.push_back(v);
  return out;
}

// The variables as their form names them: their labels, else their names.
std::string named(const std::vector<std::string>& vars, unsigned long page) {
  std::string out;
  for (const std::string& v : vars) {
    std::string label = form_label_of(v, page);
    if (label.empty()) label = v;
    if (!out.empty()) out += ", ";
    out += html_text(label);
  }
  return out;
}

// The words put at out_from: the page is what follows it.
void put_at(std::size_t out_from, bool red, const std::string& words) {
  if (bin_file_flag || out_from > static_cast<std::size_t>(send_buf_len)) return;
  const std::string rest(send_buf + out_from, static_cast<std::size_t>(send_buf_len) - out_from);
  send_buf_len = static_cast<int>(out_from);
  send_buf[send_buf_len] = 0;
  if (red)
    errorDisplay(words.c_str());
  else
    infoDisplay(words.c_str());
  if (send_buf_append_bytes(rest.data(), rest.size()) != 0) {
    std::printf("form_shown_give(): what the press says does not fit the page, the page sent without it\n");
    send_buf_len = static_cast<int>(out_from);
    send_buf[send_buf_len] = 0;
    send_buf_append_bytes(rest.data(), rest.size());
  }
}

}  // namespace

void forget_said() { said() = said_state{}; }

void say_what_was_written(std::size_t out_from, bool changed) {
  said_state s = std::move(said());
  forget_said();
  const std::string notice = std::move(this_request().notice);
  const unsigned long page = to_l(this_request().form_page.c_str()) > 0
                                 ? static_cast<unsigned long>(to_l(this_request().form_page.c_str()))
                                 : page_id;
  if (s.correction && !s.refused) {
    const std::vector<std::string> lost = typed_not_stored(*s.correction);
    if (!lost.empty()) {
      std::printf("form_shown_give(): the correction of %s did not store what it typed into %zu field(s)\n",
                  s.correction->record.c_str(), lost.size());
      put_at(out_from, true,
             msg(m::correction_not_stored, {html_text(s.correction->record), named(lost, page)}));
      return;
    }
    // A commit that is failing says so itself (the save, or the reply).
    if (commit_failed_so_far()) return;
    if (changed) {
      if (s.correction->stored_words) put_at(out_from, false, s.correction->stored_words());
      return;
    }
    if (s.correction->unchanged_words) {
      put_at(out_from, false, s.correction->unchanged_words());
      return;
    }
    s.repeated = true;
  }
  if (s.refused || (!s.repeated && notice.empty())) return;
  if (changed) {
    // Taken for the same press again, yet a table changed: not "nothing
    // done".
    std::printf("form_shown_give(): a press taken for one sent again changed a table, not said to be nothing\n");
    return;
  }
  put_at(out_from, false, notice.empty() ? msg(m::form_repeated) : notice);
}

}  // namespace kal::form_shown_internal

namespace kal {

using namespace form_shown_internal;

void form_correcting(form_correction correction) {
  said().correction = std::move(correction);
  said().refused = false;
}

void form_press_refused() { said().refused = true; }

void form_press_repeated() { said().repeated = true; }

void form_press_stopped(press_stop why, const std::vector<std::string>& what) {
  const auto arg = [&](std::size_t i) { return i < what.size() ? what[i] : std::string(); };
  std::string words;
  switch (why) {
    case press_stop::record_left: words = msg(m::made_record_left, {arg(0)}); break;
    case press_stop::line_gone: words = msg(m::line_gone, {arg(0)}); break;
    case press_stop::page_sent: words = msg(m::page_already_sent, {arg(0), arg(1)}); break;
    case press_stop::colleague_changed: words = msg(m::page_outdated_line); break;
    case press_stop::no_access:
      // A record named: the repair an acceptance made, which the user may
      // not change.
      words = what.empty() ? std::string(msg(m::page_not_for_role)) : msg(m::acceptance_not_allowed, {arg(0)});
      break;
  }
  errorDisplay(words.c_str());
  form_press_refused();
}

}  // namespace kal

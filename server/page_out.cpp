/*
 * Writes the HTML of the program's pages through app(): red and green message blocks, table cells
 * whose class alternates with the row number, list rows made of a numbered cell, a link cell and
 * up to nine data cells, and a list row with a delete button. manage_rewind turns a paging button
 * and the offset kept in the session into the rows a list page shows, and stores offset, first
 * row, last row and row count back into session variables. The navigation history is a ring of ten
 * slots held in session variables "nav_hist_nav<i>" and "nav_hist_id<i>", with "nav_hist_pos"
 * naming the current slot; nav_hist_add steps forward and nav_hist_sub steps back. repstr and
 * filedir_filesize work on files and write nothing to the page.
 */
#include "server/page_out.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "lib/convert.hpp"
#include "lib/strbuf.hpp"
#include "mages/mages.hpp"
#include "platform/file_state.hpp"
#include "platform/textfile.hpp"
#include "server/html_form.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/ustawienia.hpp"

namespace {

bool odd(long n) { return (n & 1) != 0; }

// Null and "" count alike, so a cell given either shows "&nbsp;".
bool empty(const char* text) { return !text || !text[0]; }

// One data cell of a list row, with its line feed.
void cell(const char* text, const char* td) {
  tableItemFieldDisplay(text, td);
  app("\n");
}

// Only a nullptr leaves a cell out; an empty string still gets a cell, so a row has one cell per
// non-null argument.
void row_cells(const char* td, std::initializer_list<const char*> cells) {
  for (const char* c : cells)
    if (c) cell(c, td);
}

// The row number cell and the link cell of a list row; extra goes after the
// number (the checkbox of tableItemDisplay3).
void row_head(long n, const char* url, const char* link_text, const std::string& extra) {
  // Both cells take the class of the row number, as the data cells after them do; a null link_text
  // gives a link with empty text.
  const char* td = tableItemTD(n);
  app("<TR>\n");
  app("  ");
  app(td);
  app(from_l(n));
  app(". ");
  app(extra.c_str());
  app("</TD>\n");
  app("  ");
  app(td);
  app(kal::make_page_href(url, link_text ? link_text : "").c_str());
  app("</TD>\n");
}

// The first row of the last page that holds any row: count - count mod size,
// one page further back when that is count itself; never below 0.
long last_page_start(long count, long size) {
  // Worked numbers with size 10: count 25 gives 20; count 30 gives 30, which is count itself, so
  // 20; count 0 gives -10, raised to 0.
  long start = count - count % size;
  if (start >= count) start = count - size;
  return start < 0 ? 0 : start;
}

// Accepts a caption as typed or with < and > escaped as &lt; and &gt;.
bool is_button(const char* button, const char* plain, const char* escaped) {
  return button && (std::strcmp(button, plain) == 0 || std::strcmp(button, escaped) == 0);
}

// A null name stores nothing, so a caller may pass null for any session variable it does not need.
void put_long(const char* name, long value) {
  if (name) sess_put(name, from_l(value));
}

// For example nav_var("nav_hist_nav", 3) gives "nav_hist_nav3".
std::string nav_var(const char* prefix, int pos) { return prefix + std::to_string(pos); }

// For example page 5 gives "n_5".
std::string action_var(int page) { return "n_" + std::to_string(page); }

// Lets repstr hold its read buffer in a unique_ptr, so every return frees it.
struct StrbufDeleter {
  void operator()(strbuf* b) const { strbuf_delete(&b); }
};

}  // namespace

// --- messages ----------------------------------------------------------------------

int errorDisplay(const char* text) {
  // The text goes out unescaped, so page data in a message must already be escaped
  // (kal::html_text).
  app("<CENTER><BIG><FONT COLOR=\"RED\">\n");
  app(text);
  app("</FONT></BIG></CENTER>\n");
  return 0;
}

int infoDisplay(const char* text) {
  app("<CENTER><BIG><FONT COLOR=\"GREEN\">\n");
  // A null text gives an empty green block.
  app(text ? text : "");
  app("</FONT></BIG></CENTER>\n");
  return 0;
}

const char* vv(const char* text) { return text; }

// --- cell openings -------------------------------------------------------------------

int approw(long n) {
  // Odd rows get field2 and even ones fieldname, so neighbouring rows alternate.
  app(odd(n) ? "<TD CLASS=field2>\n" : "<TD CLASS=fieldname>\n");
  return 0;
}

int approwr(long n) {
  app(odd(n) ? "<TD CLASS=field2 ALIGN=RIGHT>\n" : "<TD CLASS=fieldname ALIGN=RIGHT>\n");
  return 0;
}

int approw_red(long n) {
  app(odd(n) ? "<TD CLASS=field2red>\n" : "<TD CLASS=fieldnamered>\n");
  return 0;
}

// The row number is not used; the colour is written unquoted into BGCOLOR.
int approw_color(long /*n*/, const char* colour) {
  app("<TD BGCOLOR=");
  app(colour);
  app(">\n");
  return 0;
}

// red == 1 wins over any colour; a colour is used only when use_colour is exactly 1 and colour is
// non-empty and not "domyślny", else the cell alternates as approw does.
int apptd_color(long n, int red, int use_colour, const char* colour) {
  if (red == 1) return approw_red(n);
  if (use_colour == 1 && colour && *colour && std::strcmp(colour, "domyślny") != 0) return approw_color(n, colour);
  return approw(n);
}

// The same classes as approw, without the line feed, for callers that write the cell themselves.
const char* tableItemTD(long n) { return odd(n) ? "<TD CLASS=field2>" : "<TD CLASS=fieldname>"; }

// --- list rows -----------------------------------------------------------------------

int tableItemFieldDisplay(const char* text, const char* td) {
  // td is an opening tag such as tableItemTD gives; no line feed follows, cell() adds one.
  app("  ");
  app(td);
  app(empty(text) ? "&nbsp;" : text);
  app("</TD>");
  return 0;
}

int tableItemDisplay2(long n, const char* url, const char* link_text, const char* cell1, const char* cell2,
                      const char* cell3, const char* cell4, const char* cell5, const char* cell6, const char* cell7,
                      const char* cell8, const char* cell9) {
  // Number cell, link cell, then each non-null data cell, in argument order.
  row_head(n, url, link_text, "");
  row_cells(tableItemTD(n), {cell1, cell2, cell3, cell4, cell5, cell6, cell7, cell8, cell9});
  app("</TR>\n");
  return 0;
}

// The first argument is not used; only the first five data cells are passed on.
int tableItemDisplay(const char* /*ignored*/, long n, const char* url, const char* link_text, const char* cell1,
                     const char* cell2, const char* cell3, const char* cell4, const char* cell5) {
  return tableItemDisplay2(n, url, link_text, cell1, cell2, cell3, cell4, cell5);
}

int tableItemDisplay3(const char* checkbox_name, int checked, long n, const char* url, const char* link_text,
                      const char* cell1, const char* cell2, const char* cell3, const char* cell4, const char* cell5,
                      const char* cell6, const char* cell7, const char* cell8, const char* cell9) {
  // The checkbox is ticked only when checked is exactly 1; its name is written unescaped.
  std::string box = "<input type=checkbox name=\"";
  box += checkbox_name ? checkbox_name : "";
  box += checked == 1 ? "\" checked>" : "\" >";
  row_head(n, url, link_text, box);
  row_cells(tableItemTD(n), {cell1, cell2, cell3, cell4, cell5, cell6, cell7, cell8, cell9});
  app("</TR>\n");
  return 0;
}

int tableItemDynamic(const char* hidden, long n, const char* button_name, const char* /*name_0*/,
                     const char* /*id_0*/, const char* text_0, const char* /*name_1*/, const char* text_1,
                     const char* /*name_2*/, const char* text_2, const char* /*name_3*/, const char* text_3,
                     const char* /*name_4*/, const char* text_4, const char* /*name_5*/, const char* text_5,
                     const char* /*name_6*/, const char* text_6, const char* /*name_7*/, const char* text_7,
                     const char* /*name_8*/, const char* text_8) {
  // The first cell holds the hidden text and a submit button captioned with setting
  // Usun_sp_button, the row number and a dot (row 3 gives "<setting>3."); the name and id
  // arguments are not used.
  const char* td = tableItemTD(n);
  const std::string caption =
      std::string(ustawienia_get("Usun_sp_button")) + std::to_string(static_cast<unsigned long>(n)) + ".";
  app("<TR>\n");
  app(td);
  if (hidden) app(hidden);
  app(kal::make_input_submit(button_name, caption.c_str(), "").c_str());
  app("</TD>\n");
  // An empty first text becomes a dashed line, so that column is never blank.
  cell(empty(text_0) ? "----------------------------------" : text_0, td);
  row_cells(td, {text_1, text_2, text_3, text_4, text_5, text_6, text_7, text_8});
  app("</TR>\n");
  return 0;
}

// --- paging ----------------------------------------------------------------------------

int manage_rewind(const char* button, const char* from_var, const char* to_var, const char* end_var, int count,
                  int* page_size, int* offset, int* end, const char* size_key, const char* offset_var,
                  long fallback_size) {
  // A missing or broken size setting takes the page's fallback; a page holds
  // at least one row, so that nothing below divides by zero.
  const char* raw = size_key ? ustawienia_get(size_key) : nullptr;
  // A setting that reads back as its own key, or is not a number, counts as unset.
  long size = (raw && std::strcmp(raw, size_key) != 0 && is_number(raw)) ? ustawienia_get_l(size_key) : 0;
  if (size < 1 || to_l(raw) < 1) size = fallback_size;
  if (size < 1) size = 1;
  // Capped so the size fits the int that page_size receives.
  if (size > INT_MAX) size = INT_MAX;
  // A negative count is taken as an empty list.
  const long rows = count < 0 ? 0 : count;

  // The remembered offset comes from the session (or the request): past the
  // end it moves to the last page, below 0 to the first.
  long off = var_l(offset_var);
  // With 25 rows and size 10, a kept offset of 30 becomes 20; with 0 rows any offset becomes 0.
  if (off >= rows) off = last_page_start(rows, size);
  if (off < 0) off = 0;

  if (is_button(button, "|<", "|&lt;")) {
    off = 0;
  } else if (is_button(button, "<<", "&lt;&lt;")) {
    // Offset 10 goes to 0; offset 5 would go to -5 and is held at 0.
    off -= size;
    if (off < 0) off = 0;
  } else if (is_button(button, ">>", "&gt;&gt;")) {
    // At the last page (offset 20 of 25 rows) the step to 30 passes the end and is taken back, so
    // the page stays.
    off += size;
    if (off >= rows) off -= size;
  } else if (is_button(button, ">|", "&gt;|")) {
    off = last_page_start(rows, size);
  }

  // Offset 20, size 10, 25 rows: rows 20 to 24, stop 25.
  long stop = off + size;
  if (stop > rows) stop = rows;

  // The offset is kept 0-based and the first row 1-based, so the page reads "21 .. 25 of 25"; an
  // empty list gives 1 .. 0 of 0.
  put_long(offset_var, off);
  put_long(from_var, off + 1);
  put_long(to_var, stop);
  put_long(end_var, rows);
  // Each out pointer may be null.
  if (page_size) *page_size = static_cast<int>(size);
  if (offset) *offset = static_cast<int>(off);
  if (end) *end = static_cast<int>(stop);
  return 0;
}

// --- files -------------------------------------------------------------------------------

int repstr(const char* in_path, const char* out_path, const char* old_text, const char* new_text) {
  // The whole input is read as binary; a null path or a failed read returns -8.
  std::unique_ptr<strbuf, StrbufDeleter> s(in_path ? strbuf_binfile_to_buf(in_path) : nullptr);
  if (!s) {
    std::printf("s = strbuf_binfile_to_buf('%s') == NULL !\n", in_path ? in_path : "");
    return -8;
  }
  std::string out;
  try {
    const std::string_view in(s->data, s->size);
    const std::string_view old = old_text ? old_text : "";
    // Only the first occurrence is replaced; an empty or null old_text, or one not found, copies
    // the file unchanged.
    const std::size_t at = old.empty() ? std::string_view::npos : in.find(old);
    if (at == std::string_view::npos) {
      out.assign(in);
    } else {
      out.reserve(in.size() - old.size() + (new_text ? std::strlen(new_text) : 0));
      out.append(in.substr(0, at));
      out.append(new_text ? new_text : "");
      out.append(in.substr(at + old.size()));
    }
  } catch (const std::bad_alloc&) {
    // A failed allocation while building the output returns -4.
    std::printf("t = strbuf_new() = 0 !\n");
    return -4;
  }
  // out holds its own copy, so the input buffer is freed before the write.
  s.reset();
  // A null out_path or a failed rewrite returns -9.
  if (!out_path || kal::atomic_rewrite(out_path, out) != 0) {
    std::printf("repstr(): ERROR Can't open output file '%s' to read binary !\n", out_path ? out_path : "");
    return -9;
  }
  return 0;
}

// Returns -1 for a null size and -2 for a null path, -3 when the file does not open, -4 when fstat
// fails; from -2 on, *size is 0 unless 0 is returned.
int filedir_filesize(std::uint64_t* size, const char* path) {
  if (!size) return -1;
  *size = 0;
  if (!path) return -2;
  // Only a plain file is opened (a directory, a pipe: -3), never waited for.
  const int fd = kal::open_to_read(path);
  if (fd < 0) return -3;
  struct stat st {};
  // The descriptor is closed before r is checked, so a failed fstat closes it too.
  const int r = ::fstat(fd, &st);
  ::close(fd);
  if (r != 0) return -4;
  *size = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

// Writes nothing.
void pdftbl_cell() {}

// --- navigation history ----------------------------------------------------------------

int nav_hist_max() { return 10; }

// Slot 9 steps to 0; a position outside 0..9 also goes to 0.
int nav_hist_next() {
  const long pos = static_cast<long>(var_i("nav_hist_pos")) + 1;
  return pos >= nav_hist_max() || pos < 0 ? 0 : static_cast<int>(pos);
}

// Slot 0 steps back to 9; a position outside 0..9 also goes to 9.
int nav_hist_prev() {
  const long pos = static_cast<long>(var_i("nav_hist_pos")) - 1;
  return pos < 0 || pos >= nav_hist_max() ? nav_hist_max() - 1 : static_cast<int>(pos);
}

int nav_hist_nav() { return var_i(nav_var("nav_hist_nav", var_i("nav_hist_pos")).c_str()); }

std::uint32_t nav_hist_id() { return var_z(nav_var("nav_hist_id", var_i("nav_hist_pos")).c_str()); }

// The action variable of the current slot's page, "n_<page id>".
const char* nav_hist_action() { return var_s(action_var(nav_hist_nav()).c_str()); }

int nav_hist_clear_action() {
  sess_put(action_var(nav_hist_nav()).c_str(), "");
  return 0;
}

int nav_hist_add(int page_id, std::uint32_t id) {
  // A page equal to the current slot's is not added again, so reloading a page does not fill the
  // ring.
  if (nav_hist_nav() == page_id) return 0;
  // After ten adds the oldest slot is overwritten, so the ring keeps the last ten pages.
  const int pos = nav_hist_next();
  sess_put("nav_hist_pos", from_i(pos));
  sess_put(nav_var("nav_hist_nav", pos).c_str(), from_i(page_id));
  sess_put(nav_var("nav_hist_id", pos).c_str(), from_z(id));
  return 0;
}

// Only the position moves; the slots stay until a later add overwrites them.
int nav_hist_sub() {
  sess_put("nav_hist_pos", from_i(nav_hist_prev()));
  return 0;
}

// Prints all ten slots to stdout, from the current one forward.
int nav_hist_display() {
  const int max = nav_hist_max();
  const int pos = var_i("nav_hist_pos");
  for (int i = 0; i < max; ++i) {
    // The double modulo keeps p in 0..9 even for a negative position: pos -3 at i 0 gives (-3 +
    // 10) % 10 = 7.
    const int p = ((pos + i) % max + max) % max;
    const int nav = var_i(nav_var("nav_hist_nav", p).c_str());
    const std::uint32_t id = var_z(nav_var("nav_hist_id", p).c_str());
    std::printf("%d. nav_hist_pos=%d nav=%s=%d id=%d\n", i, p, mages_nav_name(nav), nav, static_cast<int>(id));
  }
  return 0;
}

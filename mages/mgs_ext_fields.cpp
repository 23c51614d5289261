/*
 * Lays out the custom field rows that the settings define, in two forms: an editable form with
 * fold buttons and the firm details after it, and a print view of "label: value" cells. Every
 * setting is read through setting(), which turns an absent setting into "". row_count keeps each
 * row's second slot inside the record. mgs_ext_fields_limits gives the form layer each slot's
 * 200-character limit and its caption. The display and print functions only append to the reply.
 */
#include "mages/mgs_ext_fields.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "lib/convert.hpp"
#include "lib/qq.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/qq_main.hpp"
#include "server/form_labels.hpp"
#include "server/form_values.hpp"
#include "server/html_form.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/ustawienia.hpp"

namespace {

// A numbered name: prefix + the format filled with n.
std::string numbered(const char* prefix, const char* format, int n) {
  // The number is formatted into a small buffer, so "%02d" with 7 gives "07", and ("ext_",
  // "s%02d", 7) gives "ext_s07".
  char tail[32];
  std::snprintf(tail, sizeof tail, format, n);
  return std::string(prefix) + tail;
}

// A setting's value; "" when it is absent (it then reads as its own key).
std::string setting(const std::string& key) {
  // ustawienia_get answers an absent key with the key itself, so a value equal to the key is
  // returned as "".
  const char* v = ustawienia_get(key.c_str());
  return key == v ? std::string() : std::string(v);
}

// The length of a slot's input.
constexpr int kSlotMax = 200;

// Whether the fields are shown at all: the first slot has a label.
bool fields_shown(const ext_fields_layout& l) { return !setting(std::string(l.settings) + "s00_text").empty(); }

// The number of rows the settings lay out, within the record's slots.
int row_count(const ext_fields_layout& l) {
  // Row r uses slots 2r and 2r + 1, so the limit is half the slots. For example, 40 slots and a
  // "rows_count" of 25 give 20 rows, and a negative count gives 0.
  return std::clamp(to_i(setting(std::string(l.settings) + "rows_count").c_str()), 0, l.slots / 2);
}

}  // namespace

bool mgs_ext_fields_limits(const ext_fields_layout& l) {
  for (int n = 0; n < l.slots; ++n) {
    const std::string name = numbered(l.var_prefix, "s%02d", n);
    kal::form_text_names({{name, kSlotMax}});
    // A refused slot is named by its caption on the form (none: the slot
    // has no label of its own).
    const std::string caption = numbered(l.settings, "s%02d_text", n);
    // The lambda captures the setting's name, not its text, so the caption is read only when a
    // refusal names the slot.
    kal::form_labels({{.name = name, .caption = [caption] { return setting(caption); }}});
  }
  return true;
}

int mgs_ext_fields_display(const ext_fields_layout& l) {
  if (!fields_shown(l)) return 0;
  const int rows = row_count(l);
  int folded_to = -1;  // rows up to this one are folded away
  for (int r = 0; r < rows; ++r) {
    // Rows inside a folded range are skipped whole, headings included.
    if (folded_to >= r) continue;
    const std::string heading = setting(numbered(l.settings, "row%02d_text", r));
    if (!heading.empty()) {
      const std::string show_var = numbered(l.settings, "row%02d_show", r);
      const std::string show = var_s(show_var.c_str());
      // The button offers the opposite of the last press: after "Ukryj" the rows are folded and
      // the button reads "Rozwiń".
      const char* label = show == "Ukryj" ? "Rozwiń" : "Ukryj";
      if (show.empty() || show == "Ukryj") sess_nav_set(31, "");
      const int count = to_i(setting(numbered(l.settings, "row%02d_count", r)).c_str());
      // For example, row 2 folded with a count of 3 gives folded_to 5: row 2 keeps its heading,
      // and rows 3 to 5 are skipped entirely.
      if (std::string_view(label) == "Rozwiń" && count >= 1) folded_to = r + count;
      app("<TR>\n");
      app("<TD CLASS=fieldname ALIGN=CENTER COLSPAN=4>");
      app_text(heading.c_str());
      if (count > 0) {
        app(" &nbsp; <INPUT TYPE=submit NAME=");
        app(show_var.c_str());
        app(" VALUE=\"");
        app(html_val(label));
        app("\" >\n");
      }
      app("</TD>\n");
      app("</TR>\n");
    }
    // This second check hides the folding row's own slots, which come after its heading.
    if (folded_to >= r) continue;
    app("<TR>\n");
    for (int n = 2 * r; n <= 2 * r + 1; ++n) {
      const std::string caption = setting(numbered(l.settings, "s%02d_text", n));
      app("<TD CLASS=fieldname>");
      app_text(caption.c_str());
      app(caption.empty() ? "&nbsp;" : ":");
      app("</TD>\n");
      app("<TD CLASS=fieldvalue>");
      form_input_s(numbered(l.var_prefix, "s%02d", n).c_str(), kSlotMax, 25);
      if (setting(numbered(l.settings, "s%02d_wymagane", n)) == "1") {
        app("<FONT color=red>");
        app("*");
        app("</FONT>");
      }
      app("</TD>\n");
    }
    // The spacer makes five cells, one more than the heading's span of four.
    app("<TD>&nbsp;</TD>\n");
    app("</TR>\n");
    app("\n");
  }

  for (int k = 0; k <= 3; ++k) {
    // Each of the four firm slots reads a firm Id from the form variables, and that firm's details
    // are copied into the session.
    const std::uint32_t firm = var_z(numbered(l.var_prefix, "i%02d", k).c_str());
    const std::string base = numbered(l.firm_vars, "i%02d_", k);
    sess_put((base + "nazwa").c_str(), Firmy_nazwa(firm));
    sess_put((base + "ulica").c_str(), Firmy_ulica(firm));
    sess_put((base + "kod_pocztowy").c_str(), Firmy_kod_pocztowy(firm));
    sess_put((base + "miasto").c_str(), Firmy_miasto(firm));
    sess_put((base + "telefon").c_str(), Firmy_telefon(firm));
  }
  // The firm template runs after these five session variables per firm have been set.
  qq_run(l.firm_template, appc, qq_main);
  return 0;
}

int mgs_ext_fields_print(const ext_fields_layout& l) {
  if (!fields_shown(l)) return 0;
  const int rows = row_count(l);
  for (int r = 0; r < rows; ++r) {
    const std::string heading = setting(numbered(l.settings, "row%02d_text", r));
    if (!heading.empty()) {
      app("<tr><td colspan=2><b>");
      app_text(heading.c_str());
      app("</b></td></tr>\n");
    }
    // The cells are gathered first so that a row with no labelled slot can be dropped whole.
    std::string cells;
    bool labelled = false;
    for (int n = 2 * r; n <= 2 * r + 1; ++n) {
      const std::string caption = setting(numbered(l.settings, "s%02d_text", n));
      cells += "<td>";
      if (caption.empty()) {
        cells += "&nbsp;";
      } else {
        labelled = true;
        cells += "<b>" + kal::html_text(caption) + ":</b> ";
        // The value is escaped with qq_html, the way a template writes a variable.
        cells += kal::qq_html(var_s(numbered(l.var_prefix, "s%02d", n).c_str()));
      }
      cells += "</td>";
    }
    if (!labelled) continue;
    app("<tr>");
    app(cells.c_str());
    app("</tr>\n");
  }
  return 0;
}

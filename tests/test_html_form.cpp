// Forms, links and fields: the exact HTML of every emitter, escaping of data,
// and a form that goes through a browser's parser and back into the session
// unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lib/hashtbl.hpp"
#include "lib/txt_utils.hpp"
#include "server/html_form.hpp"
#include "server/httputil.hpp"
#include "server/oo_texts.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "tests/sess_env.hpp"

namespace {

using namespace sess_env;

// The session code the tests send. The page() helper states that the session it names has Id 1.
const char kCode[] = "0123456789abcdef0123456789abcdef";

// A label -> value table in its stored (collation) order.
struct Options {
  // Fills the table pair by pair. Emitters then walk it in the table's own order, not in the order
  // given here.
  explicit Options(const Params& pairs) : t(hashtbl_new(100)) {
    for (const auto& [k, v] : pairs) hashtbl_put(t, k.c_str(), v.c_str());
  }
  ~Options() { hashtbl_delete(&t); }
  // Copying is deleted, so only one destructor deletes the table.
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;
  hashtbl* t;
};

class HtmlForm : public ::testing::Test {
 protected:
  // Fixes the text language, so texts taken from oo_texts come out the same in every test.
  void SetUp() override { oo_texts_set_lang(0); }

  // Runs the page in a request of the session kCode (session Id 1) and gives
  // what it appended to the reply.
  std::string page(const std::function<void()>& body, const Params& get = {{"sess_code", kCode}},
                   const Params& post = {}) {
    std::string out;
    // The output is captured inside the request callback, so the session exists while the emitter
    // runs.
    request(get, post, [&] { out = appended(body); });
    return out;
  }

  InstallDir dir;
  // The calendar alt text "Kalendarz" set here is the alt text in the golden calendar link below.
  Settings settings{{{"Logowanie_timeout", "3600"},
                     {"Kliknij_tu_aby_wybrac_date_z_kalendarza_text", "Kalendarz"}}};
  PageManager pm{kCode};
};

// One expected output: a label shown on failure, a function that emits the text, and the exact
// HTML wanted.
struct Golden {
  const char* what;
  std::function<std::string()> emit;
  std::string html;
};

TEST_F(HtmlForm, EveryEmitterWritesItsExactHtml) {
  Options abc({{"Alfa", "1"}, {"Beta", "2"}, {"Gamma", "02"}});
  Options ticks({{"A", "1"}, {"B", "2"}, {"C", "3"}});
  Options two({{"A", "1"}, {"B", "2"}});
  const char* captions[7];
  // Seven caption slots. Here slots 0 and 2 are set, so app_actions below writes two buttons
  // separated by spaces.
  actions_init(captions);
  actions_set(captions, 0, "Zatwierdz");
  actions_set(captions, 2, "Usun");
  const char* none[7];
  // Only slot 1 is set. With slot 0 empty, app_actions writes nothing at all, as the "empty first
  // caption" case expects.
  actions_init(none);
  actions_set(none, 1, "Usun");
  // s=1 is the session Id. Links get this suffix after "?" or, when the address already has a
  // query, after "&".
  const std::string sess = std::string("s=1&sess_code=") + kCode;
  // The two hidden fields that every form-opening emitter writes after its FORM tag.
  const std::string hidden = std::string("<INPUT TYPE=\"HIDDEN\" NAME=\"s\" VALUE=\"1\">\n") +
                             "<INPUT TYPE=\"HIDDEN\" NAME=\"sess_code\" VALUE=\"" + kCode + "\">\n";
  const std::string calendar =
      "<a href=\"javascript:show_calendar('document.forms[0].d', document.forms[0].d.value);\">"
      "<img src=\"cal.gif\" width=\"16\" height=\"16\" border=\"0\" alt=\"Kalendarz\"></a>";

  // Each case runs inside the request opened further down, because many emitters read or write the
  // session.
  const std::vector<Golden> cases = {
      {"html_val", [] { return std::string(html_val("a\"b\"c")); }, "a&quot;b&quot;c"},
      {"html_val NULL", [] { return std::string(html_val(nullptr)); }, ""},
      {"page_href without query", [] { return std::string(page_href("firma.htm", "Firma")); },
       "<A HREF=\"firma.htm?" + sess + "\">Firma</A>"},
      {"page_href with query", [] { return std::string(page_href("Uzytkownicy.htm?n_233=l", "Lista")); },
       "<A HREF=\"Uzytkownicy.htm?n_233=l&" + sess + "\">Lista</A>"},
      {"form_open", [] { return std::string(form_open("p.htm", "")); },
       "<FORM METHOD=\"POST\" ACTION=\"p.htm\">\n" + hidden},
      {"form_open target", [] { return std::string(form_open("p.htm", "_blank")); },
       "<FORM METHOD=\"POST\" ACTION=\"p.htm\" target=\"_blank\">\n" + hidden},
      {"form_open_back override", [] { return std::string(form_open_back("p.htm", "q.htm", "")); },
       "<FORM METHOD=\"POST\" ACTION=\"q.htm\">\n" + hidden},
      {"form_open_back no override", [] { return std::string(form_open_back("p.htm", "", "")); },
       "<FORM METHOD=\"POST\" ACTION=\"p.htm\">\n" + hidden},
      {"html_form_open", [] { return appended([] { html_form_open("serwis_typy.htm"); }); },
       "<FORM METHOD=\"POST\" ACTION=\"serwis_typy.htm\">\n" + hidden},
      {"html_form_close", [] { return appended([] { html_form_close(); }); }, "</FORM>\n"},
      {"form_close", [] { return std::string(form_close()); }, "</FORM>"},
      {"form_input_hidden", [] { return std::string(form_input_hidden("a", "x\"y")); },
       "<INPUT TYPE=\"HIDDEN\" NAME=\"a\" VALUE=\"x&quot;y\">"},
      {"form_input_hidden NULL name", [] { return std::string(form_input_hidden(nullptr, "x")); }, ""},
      {"form_input_hidden NULL value", [] { return std::string(form_input_hidden("a", nullptr)); }, ""},
      {"form_input_text2 bare", [] { return std::string(form_input_text2("n", "v", 0, 0, "")); },
       "<INPUT TYPE=\"text\" NAME=\"n\" VALUE=\"v\" >"},
      {"form_input_text2 sizes", [] { return std::string(form_input_text2("n", "v", 10, 10, nullptr)); },
       "<INPUT TYPE=\"text\" NAME=\"n\" VALUE=\"v\"  MAXLENGTH=\"10\" size=\"10\">"},
      {"form_input_text2 class", [] { return std::string(form_input_text2("n", nullptr, 0, 5, "c")); },
       "<INPUT TYPE=\"text\" NAME=\"n\" VALUE=\"\"  size=\"5\" CLASS=\"c\">"},
      {"form_input_s",
       [] {
         return appended([] {
           sess_put("Firmy_nazwa", "Kowalski");
           // form_input_s writes the value held in the session under the field's own name, here
           // "Kowalski".
           form_input_s("Firmy_nazwa", 100, 40);
         });
       },
       "<INPUT TYPE=\"text\" NAME=\"Firmy_nazwa\" VALUE=\"Kowalski\"  MAXLENGTH=\"100\" size=\"40\">"},
      {"app_tr_input", [] { return appended([] { app_tr_input("Nazwa:", "n", "v", 40, 40); }); },
       "<TR><TD CLASS=fieldname>Nazwa:</TD><TD><INPUT TYPE=\"text\" NAME=\"n\" VALUE=\"v\"  MAXLENGTH=\"40\" "
       "size=\"40\"></TD></TR>\n"},
      {"form_textareav", [] { return appended([] { form_textareav("u", "a\"b", 12, 80, ""); }); },
       "<textarea NAME=\"u\" ROWS=\"12\" COLS=\"80\">a&quot;b</textarea>"},
      {"form_textareav class only", [] { return appended([] { form_textareav("u", nullptr, 0, 0, "c"); }); },
       "<textarea NAME=\"u\" CLASS=\"c\"></textarea>"},
      {"form_textarea",
       [] {
         return appended([] {
           sess_put("uwagi", "x");
           form_textarea("uwagi", 4, 0, nullptr);
         });
       },
       "<textarea NAME=\"uwagi\" ROWS=\"4\">x</textarea>"},
      {"form_input_date2", [] { return appended([] { form_input_date2("d", "01.02.2024"); }); },
       "<INPUT TYPE=\"text\" NAME=\"d\" VALUE=\"01.02.2024\"  MAXLENGTH=\"10\" size=\"10\">" + calendar},
      {"form_input_date",
       [] {
         return appended([] {
           // The session holds a date with a time. form_input_date writes only the first 10
           // characters, "05.03.2024", followed by the calendar link.
           sess_put("d", "05.03.2024 10:20:30");
           form_input_date("d");
         });
       },
       "<INPUT TYPE=\"text\" NAME=\"d\" VALUE=\"05.03.2024\"  MAXLENGTH=\"10\" size=\"10\">" + calendar},
      {"formutil_select: equal numbers both selected",
       [&] { return appended([&] { formutil_select("sel", abc.t, 2); }); },
       "<SELECT NAME=\"sel\"><OPTION VALUE=\"1\">Alfa\n<OPTION VALUE=\"2\" SELECTED>Beta\n"
       "<OPTION VALUE=\"02\" SELECTED>Gamma\n</SELECT>"},
      {"formutil_selectn: exact text", [&] { return appended([&] { formutil_selectn("sel", abc.t, "02"); }); },
       "<SELECT NAME=\"sel\"><OPTION VALUE=\"1\">Alfa\n<OPTION VALUE=\"2\">Beta\n"
       "<OPTION VALUE=\"02\" SELECTED>Gamma\n</SELECT>"},
      {"formutil_select NULL options", [] { return appended([] { formutil_select("sel", nullptr, 0); }); },
       "<SELECT NAME=\"sel\"></SELECT>"},
      {"formutil_input_checkbox checked", [] { return std::string(formutil_input_checkbox("c", "5", 1)); },
       "<INPUT TYPE=\"CHECKBOX\" NAME=\"c\" VALUE=\"5\" checked=\"checked\">"},
      {"formutil_input_checkbox unchecked", [] { return std::string(formutil_input_checkbox("c", "5", 0)); },
       "<INPUT TYPE=\"CHECKBOX\" NAME=\"c\" VALUE=\"5\" >"},
      {"formutil_checkbox",
       [&] {
         return appended([&] {
           // A box is ticked when the session holds a value under "name.value", here "T.2".
           sess_put("T.2", "2");
           formutil_checkbox("T", two.t);
         });
       },
       "<table border=0>\n<tr>\n"
       "<TD CLASS=fieldname>\n<INPUT TYPE=\"CHECKBOX\" NAME=\"T.1\" VALUE=\"1\" >A</td>\n</tr><tr>\n"
       "<TD CLASS=field2>\n<INPUT TYPE=\"CHECKBOX\" NAME=\"T.2\" VALUE=\"2\" checked=\"checked\">B</td>\n"
       "</tr><tr>\n</tr>\n</table>\n"},
      {"formutil_checkbox0 three",
       [&] {
         return appended([&] {
           // formutil_checkbox0 puts two boxes in a row: A and B in the first, C alone in the
           // second. With exactly two options, as in the next case, no empty row follows.
           // formutil_checkbox, above, does leave an empty trailing row.
           sess_put("V.3", "3");
           formutil_checkbox0("V", ticks.t);
         });
       },
       "<table>\n<tr>\n"
       "<td>\n<INPUT TYPE=\"checkbox\" NAME=\"V.1\" VALUE=\"1\">A\n</td>\n"
       "<td>\n<INPUT TYPE=\"checkbox\" NAME=\"V.2\" VALUE=\"2\">B\n</td>\n</tr><tr>\n"
       "<td>\n<INPUT TYPE=\"checkbox\" NAME=\"V.3\" VALUE=\"3\" checked=\"checked\">C\n</td>\n"
       "</tr>\n</table>\n"},
      {"formutil_checkbox0 two: no empty row", [&] { return appended([&] { formutil_checkbox0("U", two.t); }); },
       "<table>\n<tr>\n"
       "<td>\n<INPUT TYPE=\"checkbox\" NAME=\"U.1\" VALUE=\"1\">A\n</td>\n"
       "<td>\n<INPUT TYPE=\"checkbox\" NAME=\"U.2\" VALUE=\"2\">B\n</td>\n"
       "</tr>\n</table>\n"},
      {"year_select_options", [] { return appended([] { year_select_options(2020, 2019, 2021, 1); }); },
       "<option value=\"0\">----\n<option value='2019'>2019\n<option value='2020' selected>2020\n"
       "<option value='2021'>2021\n"},
      {"year_select_options empty selected", [] { return appended([] { year_select_options(0, 2019, 2018, 3); }); },
       "<option value=\"0\" selected>----\n"},
      {"year_select_options without empty", [] { return appended([] { year_select_options(0, 2019, 2019, 2); }); },
       "<option value='2019'>2019\n"},
      {"form_input_submit", [] { return std::string(form_input_submit("n_5", "OK", "")); },
       "<INPUT TYPE=\"submit\" NAME=\"n_5\" VALUE=\"OK\" >"},
      {"form_input_submit extra", [] { return std::string(form_input_submit("n_5", "OK", "class=b")); },
       "<INPUT TYPE=\"submit\" NAME=\"n_5\" VALUE=\"OK\"  class=b>"},
      {"form_input_submit empty name", [] { return std::string(form_input_submit("", "OK", "")); }, ""},
      {"form_input_submit NULL value", [] { return std::string(form_input_submit("n_5", nullptr, nullptr)); },
       "<INPUT TYPE=\"submit\" NAME=\"n_5\" VALUE=\"\" >"},
      {"app_button", [] { return appended([] { app_button(9, "Nowy"); }); },
       "<INPUT TYPE=\"submit\" NAME=\"n_9\" VALUE=\"Nowy\" >"},
      {"app_action_button", [] { return appended([] { app_action_button(9, "Nowy"); }); },
       "&nbsp;&nbsp;&nbsp;<INPUT TYPE=\"submit\" NAME=\"n_9\" VALUE=\"Nowy\" >"},
      {"app_action_button empty caption", [] { return appended([] { app_action_button(9, ""); }); }, ""},
      {"app_actions", [&] { return appended([&] { app_actions("n_67", captions); }); },
       "<tr><td colspan=\"2\" align=\"center\"><INPUT TYPE=\"submit\" NAME=\"n_67\" VALUE=\"Zatwierdz\" >"
       "&nbsp;&nbsp;&nbsp;<INPUT TYPE=\"submit\" NAME=\"n_67\" VALUE=\"Usun\" ></td></tr>\n"},
      {"app_actions empty first caption", [&] { return appended([&] { app_actions("n_67", none); }); }, ""},
      {"app_actions NULL", [] { return appended([] { app_actions("n_67", nullptr); }); }, ""},
  };
  // All cases share one request of session kCode. The ASSERT checks that it really has Id 1, as
  // the expected hidden fields and links assume.
  request({{"sess_code", kCode}}, {}, [&] {
    ASSERT_EQ(sess_id, 1u);
    for (const auto& c : cases) EXPECT_EQ(c.emit(), c.html) << c.what;
  });
}

// Emitters that return a pointer keep their result until that same emitter runs again.
TEST_F(HtmlForm, ReturnedTextsAreWholeAndSurviveOtherEmitters) {
  request({{"sess_code", kCode}}, {}, [] {
    // 100,000 characters, far more than a small fixed buffer would hold, and the result must still
    // be whole.
    const std::string long_value(100000, 'x');
    EXPECT_EQ(std::string(form_input_hidden("v", long_value.c_str())),
              "<INPUT TYPE=\"HIDDEN\" NAME=\"v\" VALUE=\"" + long_value + "\">");
    // A result is replaced only by its own emitter, even when another one
    // builds the same kind of text inside.
    const char* hidden = form_input_hidden("a", "1");
    const char* link = page_href("x.htm", "y");
    form_open("p.htm", "");
    appended([] {
      html_form_open("p.htm");
      app_button(1, "b");
      tableItemDisplay2(1, "x.htm", "z");
    });
    EXPECT_STREQ(hidden, "<INPUT TYPE=\"HIDDEN\" NAME=\"a\" VALUE=\"1\">");
    EXPECT_STREQ(link, (std::string("<A HREF=\"x.htm?s=1&sess_code=") + kCode + "\">y</A>").c_str());
    // An argument may be the emitter's own previous result.
    const char* once = html_val("\"");
    // The input is the buffer html_val itself wrote into. It comes out escaped once more, "&quot;"
    // becoming "&amp;quot;", so the input is read whole before the buffer is overwritten.
    EXPECT_STREQ(html_val(once), "&amp;quot;");
  });
}

// Data in values and labels comes out as entities; the markup around it stays.
TEST_F(HtmlForm, DataIsEscapedWhereverItIsWritten) {
  const char* bad = "a\"b'c<d>e&f";
  // In attribute values both quote marks are escaped as well: " becomes &quot; and ' becomes
  // &#39;.
  const std::string attr = "a&quot;b&#39;c&lt;d&gt;e&amp;f";
  // In element text only <, > and & are escaped; quote marks stay as they are.
  const std::string text = "a\"b'c&lt;d&gt;e&amp;f";
  Options opts(Params{{bad, bad}});
  const std::vector<Golden> cases = {
      {"html_val", [&] { return std::string(html_val(bad)); }, attr},
      {"kal::html_text", [&] { return kal::html_text(bad); }, text},
      {"app_attr", [&] { return appended([&] { app_attr(bad); }); }, attr},
      {"app_text", [&] { return appended([&] { app_text(bad); }); }, text},
      {"hidden value", [&] { return std::string(form_input_hidden("h", bad)); },
       "<INPUT TYPE=\"HIDDEN\" NAME=\"h\" VALUE=\"" + attr + "\">"},
      {"text value", [&] { return std::string(form_input_text2("t", bad, 0, 0, "")); },
       "<INPUT TYPE=\"text\" NAME=\"t\" VALUE=\"" + attr + "\" >"},
      {"textarea cannot be closed by its text",
       [] { return appended([] { form_textareav("u", "</textarea><b>", 0, 0, ""); }); },
       "<textarea NAME=\"u\">&lt;/textarea&gt;&lt;b&gt;</textarea>"},
      {"textarea keeps a leading line feed", [] { return appended([] { form_textareav("u", "\nx", 0, 0, ""); }); },
       "<textarea NAME=\"u\">\n\nx</textarea>"},
      {"option value and label", [&] { return appended([&] { formutil_selectn("s", opts.t, bad); }); },
       "<SELECT NAME=\"s\"><OPTION VALUE=\"" + attr + "\" SELECTED>" + text + "\n</SELECT>"},
      {"checkbox value", [&] { return std::string(formutil_input_checkbox("c", bad, 0)); },
       "<INPUT TYPE=\"CHECKBOX\" NAME=\"c\" VALUE=\"" + attr + "\" >"},
      {"checkbox group value and label",
       [&] {
         const std::string out = appended([&] { formutil_checkbox0("p", opts.t); });
         // Cuts out just the first checkbox, from "<INPUT" up to the "\n</td>" that closes its
         // cell.
         return out.substr(out.find("<INPUT"), out.find("\n</td>") - out.find("<INPUT"));
       },
       // (a value that reads as no number counts as ticked, like an unset box)
       "<INPUT TYPE=\"checkbox\" NAME=\"p." + attr + "\" VALUE=\"" + attr + "\" checked=\"checked\">" + text},
      {"submit caption", [&] { return std::string(form_input_submit("n_1", bad, "")); },
       "<INPUT TYPE=\"submit\" NAME=\"n_1\" VALUE=\"" + attr + "\" >"},
      {"link address keeps its ampersands",
       [] { return std::string(page_href("a.htm?x=\"><b>&y=1", "t")); },
       std::string("<A HREF=\"a.htm?x=&quot;&gt;&lt;b&gt;&y=1&s=1&sess_code=") + kCode + "\">t</A>"},
      {"but none that a browser reads as a reference, letters aside",
       [] { return std::string(page_href("a.htm?x=&#47;&#x2f;&#47&colon;&y=&#232;", "t")); },
       std::string("<A HREF=\"a.htm?x=&amp;#47;&amp;#x2f;&amp;#47&amp;colon;&y=&#232;&s=1&sess_code=") + kCode +
           "\">t</A>"},
  };
  request({{"sess_code", kCode}}, {}, [&] {
    for (const auto& c : cases) EXPECT_EQ(c.emit(), c.html) << c.what;
  });
}

TEST_F(HtmlForm, CalendarAltTextFromSettingsIsEscaped) {
  // Replaces the fixture's alt text in the settings table for this test only.
  hashtbl_put(ustawienia_ht, "Kliknij_tu_aby_wybrac_date_z_kalendarza_text", "Kliknij \"tu\"");
  // The alt text's quote marks come out as &quot;, so they cannot close the attribute.
  EXPECT_NE(page([] { form_calendar_href("d"); }).find("alt=\"Kliknij &quot;tu&quot;\">"), std::string::npos);
}

// The session code comes from the request, and reaches the forms and links
// when a session has it: even one a hand-edited sessions file holds cannot
// break out of them.
TEST_F(HtmlForm, ForeignSessionCodeIsEscapedInFormsAndLinks) {
  // Registers the code as an issued session, so the request below is accepted with it.
  issued_session("\"><script>");
  const std::string out =
      page([] { html_form_open("p.htm"); app(page_href("a.htm", "t")); }, {{"sess_code", "\"><script>"}});
  // The code appears only escaped, both in the hidden field and in the link's query.
  EXPECT_EQ(out.find("<script>"), std::string::npos) << out;
  EXPECT_NE(out.find("NAME=\"sess_code\" VALUE=\"&quot;&gt;&lt;script&gt;\">"), std::string::npos) << out;
  EXPECT_NE(out.find("sess_code=&quot;&gt;&lt;script&gt;\">t</A>"), std::string::npos) << out;
}

TEST_F(HtmlForm, HrefVariableRedirectsTheFormsOfTheSessionWithinTheSite) {
  auto action_of = [](const std::string& form) {
    // 8 is the length of ACTION=", so "at" points at the address's first character.
    const auto at = form.find("ACTION=\"") + 8;
    return form.substr(at, form.find('"', at) - at);
  };
  // Given once, it holds for later requests of the session until changed.
  EXPECT_EQ(action_of(page([] { html_form_open("p.htm"); }, {{"sess_code", kCode}, {"href", "q.htm?n_5=l"}})),
            "q.htm?n_5=l");
  // The request gives no href, but the session still holds the one given before.
  EXPECT_EQ(action_of(page([] { html_form_open("p.htm"); })), "q.htm?n_5=l");
  // An empty href clears the stored one, and the form's own action, p.htm, returns.
  EXPECT_EQ(action_of(page([] { html_form_open("p.htm"); }, {{"sess_code", kCode}, {"href", ""}})), "p.htm");

  // An address on another site would send the form, with the session code,
  // elsewhere: it is not followed, however it is written (character
  // references and percent escapes are read as a browser or this server
  // reads them, once or more).
  for (const char* foreign :
       {"http://evil.example/x", "//evil.example/x", "javascript:alert(1)", " //evil.example", "/\\evil.example",
        "HTTPS:x", "&#47;&#47;evil.example/steal", "&#x2F;&#x2f;evil.example", "&#47&#47evil.example",
        "&#0047;/evil.example", "&sol;&sol;evil.example", "/&bsol;evil.example", "javascript&colon;alert(1)",
        "javascript&#58;alert(1)", "java&#9;script:alert(1)", "&#10;//evil.example", "/&Tab;/evil.example",
        "%2F%2Fevil.example", "%2f/evil.example", "javascript%3Aalert(1)", "%252F%252Fevil.example",
        "&#37;2F&#37;2Fevil.example", "%26%2347;%26%2347;evil.example", "&amp;#47;&amp;#47;evil.example",
        "/%5Cevil.example", "q.htm&unknown;"}) {
    // The stored href was cleared above. The action staying p.htm shows that the foreign address
    // was never taken in.
    EXPECT_FALSE(kal::href_is_local(foreign)) << foreign;
    EXPECT_EQ(action_of(page([] { html_form_open("p.htm"); }, {{"sess_code", kCode}, {"href", foreign}})), "p.htm")
        << foreign;
  }
  for (const char* local : {"q.htm", "/q.htm", "q.htm?a=http://x", "dir/q.htm#top",
                            "naprawa.htm?n_31=WlascE&Naprawy_Id=1&Id_Firmy=", "p.htm?n_3=Nowa%20Sprzeda%C5%BC",
                            "p.htm?x=&#232;", "p.htm?a=b&amp;c=d"})
    EXPECT_TRUE(kal::href_is_local(local)) << local;
}

// A value full of markup characters and Polish letters is written into a form,
// read by a real HTML parser as a browser reads it, posted, parsed by the
// server and read back through the session: it arrives exactly as it was.
TEST_F(HtmlForm, FormPostsItsValuesBackUnchanged) {
  // Quote marks, angle brackets, an ampersand, an entity-like "&amp;" and non-ASCII bytes, all of
  // which must survive the trip.
  const std::string value = "Kowalski \"<Syn>\" & 'Co' &amp; \xB9\xE6\xA3";  // ą ć Ł
  // The leading line feed and the closing textarea tag check both textarea cases of the escaping
  // test at once.
  const std::string remarks = "\nlinia 1\n</textarea><b>x</b>\n  koniec";
  const std::string caption = "Zapisz \"teraz\" & <wyjdz>";
  // The value doubles as an option label and value, so the select's escaping is part of the round
  // trip.
  Options kinds({{"inny <typ>", "zwykly"}, {value, value}});

  std::string html;
  // The first request writes the form, with the session's current values, into html.
  request({{"sess_code", kCode}}, {}, [&] {
    sess_put("Firmy_nazwa", value.c_str());
    sess_put("Firmy_uwagi", remarks.c_str());
    html = appended([&] {
      html_form_open("firma.htm");
      form_input_s("Firmy_nazwa", 100, 40);
      form_textarea("Firmy_uwagi", 4, 40, "");
      formutil_selectn("Firmy_rodzaj", kinds.t, value.c_str());
      app(form_input_hidden("Firmy_ukryte", value.c_str()));
      app_button(19, caption.c_str());
      html_form_close();
    });
    // The browser's next request starts with a clean slate.
    sess_put("Firmy_nazwa", "");
    sess_put("Firmy_uwagi", "");
    sess_put("Firmy_rodzaj", "");
    sess_put("Firmy_ukryte", "");
  });
  // No raw "<b>" shows that the textarea's text could not close the element.
  EXPECT_EQ(html.find("<b>"), std::string::npos) << html;

  const std::string path = dir.path() + "/page.htm";
  write_bytes(path, html);
  // Runs the helper script on the saved page. Its standard output is read whole below and parsed
  // as a form body.
  const std::string cmd = "python3 '" KAL_SOURCE_DIR "/tests/html_form_post.py' '" + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string body;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) body.append(buf, n);
  // A nonzero exit status fails here, with whatever the script printed shown.
  ASSERT_EQ(pclose(p), 0) << body;

  hashtbl* posted = hashtbl_new(100);
  parse_params(posted, body.c_str());
  Params post;
  for (uint32_t i = 0; i < posted->size; ++i) post.emplace_back(posted->keys[i], posted->values[i]);
  hashtbl_delete(&posted);
  // Seven fields come back: s and sess_code from the form's hidden pair, the four fields, and the
  // n_19 button.
  ASSERT_EQ(post.size(), 7u) << body;

  std::string name, notes, kind, hidden;
  unsigned long session = 0;
  int pressed = 0;
  // No query at all. The session must be found through the posted sess_code alone.
  request({}, post, [&] {
    session = sess_id;
    name = var_s("Firmy_nazwa");
    notes = var_s("Firmy_uwagi");
    kind = var_s("Firmy_rodzaj");
    hidden = var_s("Firmy_ukryte");
    // Button 19 counts as pressed only when n_19 is posted with this exact caption.
    pressed = sess_nav_action(19, caption.c_str());
  });
  EXPECT_EQ(session, 1u) << "the form carries the session code";
  EXPECT_EQ(name, value);
  EXPECT_EQ(notes, remarks);
  EXPECT_EQ(kind, value);
  EXPECT_EQ(hidden, value);
  EXPECT_EQ(pressed, 1) << "the pressed button is known by its caption";
}

}  // namespace

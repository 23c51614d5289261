// A pick in progress travels with the page.
//
// A page whose form has a button that opens a pick list (the firm list, the
// goods list, the equipment list) puts into that form the link by which the
// list sends its choice back: the page, its action, the record's Id and the
// name of the field the choice goes into, the picked Id to follow
// ("naprawa.htm?n_31=WlascE&Naprawy_Id=1&Id_Firmy=").  The form's variable
// names the list's mode ("WLASCICIEL_href", "NAPRAWA_CZESCI_href" ...).  The
// list takes the link from the request that opened it, never from the
// session, carries it in its own form (paging, filter, sort) and puts it
// before the Id of each row it lists; the keys of the records the request
// named ("fk_" + a family's letter, mgs_form_keys) come along in every link
// and form of the list, drafts of new records included.  So a pick lands on
// the record whose button started it, whatever another tab or a page seen
// before the browser's Back opened meanwhile, and a list opened without such
// a link (from the menu) shows its plain links.
#pragma once

#include <cstdint>
#include <string>

namespace kal {

// The hidden field of the form that carries the pick's link under name,
// escaped.  The page's forms name the record the pick is for
// (kal::form_link_names): one posted after that record left acts on nothing.
std::string pick_field(const char* name, const std::string& href);

// The link a return or pick variable of the request holds (the request's
// own value, never the session's): "" when the request carries none, or one
// that leads off this program (a scheme, "//", control bytes), also once its
// character references and percent escapes are read (kal::href_is_local).
// A list that takes its pick link from the request hands the fields the
// request carries that no session and no page ever holds (a typed password,
// kal::pick_keeps) to the keeper of the page the link leads back to.
std::string pick_href(const char* name);

// A field of a form of page that neither the session nor a page ever holds
// (a typed password): when the form opens a pick list, keep(value) gets the
// text the request carries for it (a non-empty one), so that the page keeps
// it on the server for the record the form is for until the pick comes
// back.  Only a pick whose link leads back to that page hands it over; the
// keeper judges who asks (any other request's field is nobody's).  True, so
// that a page module can say so where it starts.
bool pick_keeps(const char* field, int page, void (*keep)(const char* value));

// The page a pick's link leads back to: its first parameter "n_<page>"
// ("p?n_235=n&Users_Id=" leads to 235); 0 for none.
int pick_page(const std::string& href);

// The link itself when it stays on this program (kal::href_is_local), else
// "".  The page writes it escaped (page_href), so that a browser follows the
// text as it was judged.
std::string local_href(const char* href);

// The address of a pick list's "Powrót": the page the list was opened from
// (the page before it in the tab), shown again without a choice; the pick's
// link href when that page is not known.  The pick's link itself would set
// the field to nothing (an equipment's owner to none).
std::string pick_return(const std::string& href);

// Hands a record made on a page opened from a pick (a new firm from a
// sale's "Nowy Klient") to the record whose pick link href is: the link's
// field (the name before its closing "=") gets the Id in the variables of the
// record the request carries for the family of the link's page.  A draft
// keeps it for its save; a stored record gets it as a pick on the list gives
// it, as the request's own choice, so that its page shows it and its next
// save stores it (kal::form_keys_put).  The page of the link, whose action
// the link sets, to be shown next; 0 when nothing was handed (no record of
// that page's family in the request, a link that names another record).  A
// record is handed to no other record, whatever the session holds.
int pick_hand(const std::string& href, std::uint32_t id);

}  // namespace kal

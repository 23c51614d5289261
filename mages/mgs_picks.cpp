#include "mages/mgs_picks.hpp"

#include "server/html_form.hpp"
#include "server/sess.hpp"

namespace kal {

std::string pick_field(const char* name, const std::string& href) {
  return form_input_hidden(name, href.c_str());
}

std::string pick_href(const char* name) { return local_href(get_post_or_get_s(name)); }

std::string local_href(const char* href) { return href && href[0] && href_is_local(href) ? href : ""; }

std::string pick_return(const std::string& href) {
  if (last_page_id == 0 || last_page_id == page_id) return href;
  return "p.htm?n_" + std::to_string(last_page_id) + "=";
}

}  // namespace kal

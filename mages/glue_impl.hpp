// The one implementation behind every table's glue (mages/glue.hpp), and
// MGS_GLUE_DEFINE, which defines a table's named members on it.  It is read
// by the glue modules (mages/<subsystem>/mgs_<T>0.cpp), by the page shapes
// written once as templates (mages/dict_pages_impl.hpp, scaffold_impl.hpp,
// mgs_value_list_impl.hpp), by the form screen's rules (glue_values.cpp),
// by the page modules that call kal::glue<T> themselves (a form's save,
// set_by_action, find: the repairs', documents', goods', equipment's and
// firms' pages among them) and by a few tests; and, being one of the
// headers of the program's precompiled headers (cmake/kalmitor.cmake), by
// every source of the program's libraries.  What a page may call is public;
// what writes a stored field around a form's save or an action's value
// (put_field, set_key, move_references) is private.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/Naprawy.hpp"
#include "db/vtab_key_map.hpp"
#include "lib/convert.hpp"
#include "lib/vtab_codec.hpp"
#include "mages/glue.hpp"
#include "mages/goods/mgs_Towary.hpp"
#include "mages/mgs_form_shown.hpp"
#include "mages/mgs_vv.hpp"
#include "server/form_dates.hpp"
#include "server/form_values.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"

// The named members that give a stored record another key, or move the
// records that refer to one, through the glue's private set_key and
// move_references: a repair given another key (mages/repairs/mgs_Naprawy0.hpp,
// mgs_Naprawy_edit.hpp) and a repairer's cost rows following its firm
// (mages/cards/mgs_Serwisanci_koszty0.hpp).
bool Naprawy_tab_rekey(Naprawy_tab* tab, Naprawy_listelem* e, std::uint32_t id);
int mgs_Naprawy_rekey(std::uint32_t from, std::uint32_t to);
int mgs_Serwisanci_koszty_move_firm(std::uint32_t from, std::uint32_t to);

namespace kal {

// The screen's rule for the Id field of a table ("Towary_transakcje",
// "Id_Magazyny"): the Id must name an entry of the dictionary that the field
// names (mages/dict_refs.hpp), or goods, that exists (or be 0); no rule (an
// empty one) for the Ids of other tables.
form_rule glue_reference_rule(std::string_view table, std::string_view field);

// A field of a record as a type (kal::member_c<&Naprawy::rodzaj>{}), for
// code that hands a field to the glue's templates at run time.
template <auto Member>
struct member_c {
  static constexpr auto value = Member;
};

template <class T, class D = glue_desc<T>>
struct glue {
  using M = vtab_meta<T>;
  using Tab = typename M::tab;
  using Ref = vtab_ref<T>;
  static_assert(std::is_same_v<typename M::key_kind, vtab_kind_z>, "the glue keys records by an unsigned Id");

  static Tab* tab() { return glue_root<T>::tab(); }

  // The key field's members.
  template <class Fn>
  static void with_key(Fn&& fn) {
    M::for_each_field([&](auto f) {
      if constexpr (decltype(f)::pos == 0) fn(f);
    });
  }
  static std::uint32_t& key_of(T& r) { return r.*(M::key_member); }
  static std::uint32_t key_of(const T& r) { return r.*(M::key_member); }

  // The records with that Id (NULL when memory runs out); the caller frees it.
  static Ref* by_id(Tab* t, std::uint32_t id, int code = VTAB_CMP_EQUAL) {
    Ref* ref = nullptr;
    with_key([&](auto f) { ref = decltype(f)::ops::gets(t, id, code); });
    return ref;
  }
  // The stored record with that Id, read-only (NULL when none has it).
  static const T* find(std::uint32_t id) {
    Tab* t = tab();
    if (!t) return nullptr;
    const T* row = nullptr;
    with_key([&](auto f) { row = decltype(f)::ops::get(t, id, VTAB_CMP_EQUAL); });
    return row;
  }
  // Calls fn(row) for every record in ascending Id order; false when the
  // records cannot be listed (no table, no memory).
  template <class Fn>
  static bool each_by_id(Fn&& fn) {
    Tab* t = tab();
    if (!t) return false;
    Ref* ref = by_id(t, 0, VTAB_CMP_GE);
    if (!ref) return false;
    for (tab_ref_elem* e = ref->first; e; e = e->next)
      if (const T* row = vtab_row<T>(e)) fn(*row);
    vtab_api<T>::ref_delete(&ref);
    return true;
  }

  // The same for a reading pass that changes no table (fn gets each record
  // in Id order, as each_by_id gives them), without a list of every record.
  template <class Fn>
  static bool each_in_id_order(Fn&& fn) {
    Tab* t = tab();
    if (!t) return false;
    vtab_for_each_by_key<T>(t, [&](const T& row, bool) { fn(row); });
    return true;
  }

  // prefix + T + "_" + F + suffix.
  static std::string var_name(const char* prefix, const char* field, const char* suffix) {
    std::string n = prefix ? prefix : "";
    n += M::name;
    n += '_';
    n += field;
    if (suffix) n += suffix;
    return n;
  }

  // --- one field as a variable's text ------------------------------------------------

  template <class F>
  static void read_field(T& r, const char* name) {
    static_cast<void>(form_dates_known);
    static_cast<void>(form_values_known);
    auto& v = F::of(r);
    if constexpr (F::letter == 'z') v = var_z(name);
    else if constexpr (F::letter == 'i') v = D::form(F::pos) == glue_form::tmin ? var_tmin(name) : var_i(name);
    else if constexpr (F::letter == 's') v = var_kept_s(name);  // as its table and file keep it
    else if constexpr (F::letter == 't') v = D::form(F::pos) == glue_form::tmin ? var_tmin(name) : var_t(name);
    else if constexpr (F::letter == 'g') v = var_g(name);
    else if constexpr (F::letter == 'c') v = var_c(name);
  }

  template <class F>
  static const char* field_text(const T& r) {
    const auto& v = F::of(r);
    if constexpr (F::letter == 'z') return from_z(v);
    else if constexpr (F::letter == 'i') return D::form(F::pos) == glue_form::tmin ? from_tmin(v) : from_i(v);
    else if constexpr (F::letter == 's') return v.c_str();  // a missing text writes ""
    else if constexpr (F::letter == 't') return D::form(F::pos) == glue_form::tmin ? from_tmin(static_cast<int>(v)) : from_t(v);
    else if constexpr (F::letter == 'g') return D::form(F::pos) == glue_form::gzl0 ? from_gzl0(v) : from_gzl(v);
    else if constexpr (F::letter == 'c') return from_c(v);
  }

  // The table's date fields, every time field but a clock time in minutes,
  // made known as dates typed into forms, and its clock times in minutes
  // ("h:mm") as times typed into forms (server/form_dates.hpp).
  static bool form_dates() {
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      if constexpr (F::letter == 't' || F::letter == 'i') {
        const std::string field = std::string(M::name) + "_" + F::name();
        if (D::form(F::pos) == glue_form::tmin) form_clock_field(field, D::clock_ends_day(F::pos));
        else if (F::letter == 't') form_date_field(field);
      }
    });
    return true;
  }
  // Known from the program's start wherever the glue reads the table's form.
  static inline const bool form_dates_known = form_dates();

  // The screen of the table's form values (server/form_values.hpp): the
  // fields of the form, the text limits the description gives, the amounts
  // (what the money format holds, with no more decimals than the table's
  // file keeps), the whole numbers (but clock times)
  // within the description's range, the unsigned numbers within 32 bits,
  // and the Ids of dictionaries' entries and of goods, which must name a
  // record (or be 0).
  static bool form_values() {
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      const std::string var = std::string(M::name) + "_" + F::name();
      form_field_known(var);
      if constexpr (F::letter == 's') {
        if (D::text_limit(F::pos) > 0) form_text_field(var, D::text_limit(F::pos));
      } else if constexpr (F::letter == 'g') {
        form_field_rule(var, form_amount_rule(money_held, money_range_text));
        form_field_rule(var, form_decimals_rule(vtab_file_decimals(F::letter)));
      } else if constexpr (F::letter == 'i') {
        if (D::form(F::pos) != glue_form::tmin)
          form_field_rule(var, form_integer_rule(D::int_range(F::pos).min, D::int_range(F::pos).max));
      } else if constexpr (F::letter == 'z') {
        // An Id of a dictionary's entry or of goods names a record; every
        // other unsigned field (an Id of another table, a plain number)
        // holds what 32 bits hold, never a number wrapped into it.  The key
        // names the form's record: a page that reads one that is no Id
        // (4294967295 from to_z) says so itself.
        if (form_rule rule = glue_reference_rule(M::name, F::name())) form_field_rule(var, std::move(rule));
        else if (F::pos != 0) form_field_rule(var, form_integer_rule(0, UINT32_MAX));
      }
    });
    // The hidden Id of a row of the table that the row's button removes
    // ("Usun_Id_Dojazdy.2").
    form_name_rule(std::string("Usun_Id_") + M::name, form_integer_rule(0, UINT32_MAX));
    return true;
  }
  static inline const bool form_values_known = form_values();

  // The position of the first field (of them all, or only that one) holding
  // a number that is not finite; -1 when there is none.
  static int not_finite(const T& r, int only = -1) {
    int bad = -1;
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      if constexpr (F::letter == 'g')
        if (bad < 0 && (only < 0 || only == F::pos) && !std::isfinite(F::of(r))) bad = F::pos;
    });
    return bad;
  }
  static void say_not_finite(const char* member, std::uint32_t id, int pos) {
    std::printf("%s(Id=%ld): %s_%s is not a finite number, nothing stored !\n", member, static_cast<long>(id), M::name,
                M::field_names[pos]);
  }

  // The value a table update takes.
  template <class F>
  static auto arg_of(const T& r) {
    if constexpr (F::letter == 's') return F::of(r).c_str();
    else return F::of(r);
  }

  // A record read from nothing: Id 0, texts "", numbers 0.
  static void clear(T& r) {
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      if constexpr (F::letter == 's') F::of(r) = "";
      else F::of(r) = {};
    });
  }

  // --- record members -------------------------------------------------------------------

  static int from_ht(T* r, const char* prefix, const char* suffix) {
    if (!r) return -1;
    if (D::trace_record) std::printf("mgs_%s_from_ht(prefix='%s',suffix='%s')\n", M::name, prefix ? prefix : "", suffix ? suffix : "");
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      read_field<F>(*r, var_name(prefix, F::name(), suffix).c_str());
    });
    return 0;
  }

  static int to_ht(const T* r, const char* prefix, const char* suffix) {
    if (!r) return -1;
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      sess_put(var_name(prefix, F::name(), suffix).c_str(), field_text<F>(*r));
    });
    return 0;
  }

  static int del_ht(const char* prefix, const char* suffix) {
    M::for_each_field([&](auto f) { sess_put(var_name(prefix, decltype(f)::name(), suffix).c_str(), ""); });
    return 0;
  }

  static int get(std::uint32_t id, T* r, const char* prefix, const char* suffix) {
    if (!r) return -1;
    if (D::trace_record) std::printf("mgs_%s_get(Id=%ld)\n", M::name, static_cast<long>(id));
    if (id == 0) return from_ht(r, prefix, suffix);
    if (const T* found = find(id)) {
      *r = *found;
      D::after_get(*r);
      return 0;
    }
    if (D::trace_record) std::printf("mgs_%s_get(Id=%ld) CLEAR\n", M::name, static_cast<long>(id));
    clear(*r);
    D::missing_record(*r);
    return -1;
  }

  // --- staging: create and update ----------------------------------------------------------

  // The variable that names the record last created: T + "_" + the key's
  // name ("Firmy_Id", "Sprzet_ext_Id_Serwis").
  static std::string key_var() { return var_name("", M::field_names[0], ""); }

  // Inserts a new record and names it in key_var, then saves the table.  A
  // failed insert stores nothing, names no record ("0") and is said on the
  // console; its result is returned.
  static int insert_new(const T& r) {
    Tab* t = tab();
    const int rc = t ? vtab_api<T>::tab_insert(t, &r) : -1;
    if (rc != 0) {
      std::printf("mgs_%s_create(): %s=%lu not inserted rc=%d !\n", M::name, M::field_names[0],
                  static_cast<unsigned long>(key_of(r)), rc);
      sess_put(key_var().c_str(), "0");
      return rc;
    }
    sess_put(key_var().c_str(), from_z(key_of(r)));
    glue_root<T>::save();
    return 0;
  }

  static int create(const char* prefix, const char* suffix) {
    T r{};
    get(0, &r, prefix, suffix);
    Tab* t = tab();
    if (!t) return -1;
    if (const int bad = not_finite(r); bad >= 0) {
      say_not_finite((std::string("mgs_") + M::name + "_create").c_str(), key_of(r), bad);
      return -4;
    }
    std::uint32_t key = 0;
    if (!D::next_key(t, key_of(r), &key)) {
      std::printf("mgs_%s_create(): no free %s left, nothing created !\n", M::name, M::field_names[0]);
      sess_put(key_var().c_str(), "0");
      return -1;
    }
    key_of(r) = key;
    return insert_new(r);
  }

  // A new record from the staged variables under the key the caller gives
  // (whatever the staged key variable holds); fix(record) may change other
  // fields before the insert.  As insert_new.
  template <class Fix>
  static int create_keyed(std::uint32_t key, const char* prefix, const char* suffix, Fix&& fix) {
    T r{};
    get(0, &r, prefix, suffix);
    key_of(r) = key;
    fix(r);
    return insert_new(r);
  }
  static int create_keyed(std::uint32_t key, const char* prefix, const char* suffix) {
    return create_keyed(key, prefix, suffix, [](T&) {});
  }

  // The records with that Id and the staged record; false when no record has
  // the Id (the caller then says so on the console).
  struct staged {
    T rec{};
    Ref* ref = nullptr;
    staged() = default;
    staged(const staged&) = delete;
    staged& operator=(const staged&) = delete;
    ~staged() {
      if (ref) vtab_api<T>::ref_delete(&ref);
    }
  };
  static bool stage(staged& s, std::uint32_t id, const char* prefix = nullptr) {
    const std::string own = prefix ? prefix : D::staging_prefix();
    get(0, &s.rec, own.c_str(), "");
    if (Tab* t = tab()) s.ref = by_id(t, id);
    return s.ref && s.ref->size > 0;
  }

  // One field of the form's save: the stored record takes the staged
  // variable's value when the request typed it, and keeps what is stored
  // otherwise.  The staging prefix defaults to the table's own.
  template <int Pos>
  static int update_field(std::uint32_t id, const char* prefix = nullptr) {
    const std::string own = prefix ? prefix : D::staging_prefix();
    const std::string var = var_name(own.c_str(), M::field_names[Pos], "");
    if (D::update_only_when_carried(Pos) && !is_in_post_or_get(var.c_str())) return 0;
    staged s;
    if (!stage(s, id, prefix)) {
      std::fprintf(D::missing_stream(Pos), "mgs_%s_update_%s(Id=%ld): Brak w bazie !\n", M::name, M::field_names[Pos],
                   static_cast<long>(id));
      return 0;
    }
    if (!kal::var_typed(var.c_str())) return 0;
    if (not_finite(s.rec, Pos) >= 0) {
      say_not_finite((std::string("mgs_") + M::name + "_update_" + M::field_names[Pos]).c_str(), id, Pos);
      return -4;
    }
    kal::var_stored(var.c_str());
    return put_field<Pos>(s.ref, s.rec);
  }

  // The form's save of an existing record: it takes the fields whose
  // variables (prefix + T + "_" + F + suffix) the request typed, of the
  // fields named in only (every field but the key when only is empty); the
  // key and every other field keep their stored values, a colleague's change
  // included.  -1 when no record has the Id (nothing written), else the last
  // update's result.  Does not save the file.
  static int save_typed(std::uint32_t id, const char* prefix, const char* suffix,
                        const std::vector<std::string_view>& only = {}) {
    staged s;
    get(0, &s.rec, prefix, suffix);
    if (Tab* t = tab()) s.ref = by_id(t, id);
    if (!s.ref || s.ref->size == 0) return -1;
    int rc = 0;
    bool refused = false;
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      if constexpr (F::pos != 0) {
        bool named = only.empty();
        for (const std::string_view o : only) named = named || o == F::name();
        const std::string var = var_name(prefix, F::name(), suffix);
        if (named && kal::var_typed(var.c_str())) {
          if (not_finite(s.rec, F::pos) >= 0) {
            say_not_finite((std::string("save of ") + M::name).c_str(), id, F::pos);
            refused = true;
          } else {
            kal::var_stored(var.c_str());
            rc = F::ops::update(tab(), s.ref, arg_of<F>(s.rec), vtab_write_key{});
          }
        }
      }
    });
    return refused ? -4 : rc;
  }

  // A form that made a record of this table, sent again with values
  // changed since (Back, a correction), changes the record its earlier
  // press made: still one record.  made_before gives that record's Id, or
  // 0: when no earlier press of the form made one (*refused false: the page
  // makes it), or when this press must store nothing (*refused true, said:
  // a form that named no page, a record that has left since).
  static std::uint32_t made_before(bool* refused) {
    *refused = false;
    const std::vector<form_made_record> all = form_made(M::name);
    if (all.empty()) return 0;
    *refused = true;
    const form_made_record last = all.back();
    if (!form_page_named()) {
      // A form that does not say what it showed: the same press again.
      form_press_repeated();
      return 0;
    }
    if (last.left || !find(last.id)) {
      std::printf("mgs_%s: the record Id=%lu this form made has left, nothing stored\n", M::name,
                  static_cast<unsigned long>(last.id));
      form_press_stopped(press_stop::record_left, {html_text(std::string(M::name) + " " + std::to_string(last.id))});
      return 0;
    }
    *refused = false;
    return last.id;
  }
  // The form variables of the record's fields but its key, under prefix and
  // suffix.
  static std::vector<std::string> vars_of(const char* prefix, const char* suffix) {
    std::vector<std::string> vars;
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      if constexpr (F::pos != 0) vars.push_back(var_name(prefix, F::name(), suffix));
    });
    return vars;
  }

  // The correction of the record id by this press, of the form's variables
  // vars (the record's fields the form holds, and anything else the
  // correction stores): what the page says of it is decided from what the
  // request wrote (form_correcting).
  static void correcting(std::uint32_t id, std::vector<std::string> vars) {
    form_correction c;
    c.record = std::string(M::name) + " " + std::to_string(id);
    c.vars = std::move(vars);
    c.stored_words = [id] {
      std::printf("mgs_%s: the record Id=%lu this form made before is corrected\n", M::name,
                  static_cast<unsigned long>(id));
      return msg(m::record_corrected, {M::name, std::to_string(id)});
    };
    form_correcting(std::move(c));
  }

  // The correction of a form's own record (made_before) by the form's save
  // (save_typed).  refuses(stored, would_be) says why the record may not
  // take what was typed and is true then.  none: the form made no record
  // yet (the page makes it); stored: the record took what changed (or
  // nothing had); not_stored: refused or not written (said).
  enum class made { none, stored, not_stored };
  // also: what else the correction stores (a variable the page's refuses
  // stores itself), told as typed and not stored like the record's own.
  template <class Refuses>
  static made correct_made(const char* prefix, const char* suffix, Refuses&& refuses, std::uint32_t* made_id = nullptr,
                           const std::vector<std::string>& also = {}) {
    bool refused = false;
    const std::uint32_t id = made_before(&refused);
    if (made_id) *made_id = id;
    if (refused) return made::not_stored;
    if (id == 0) return made::none;
    T would_be = *find(id);
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      if constexpr (F::pos != 0) {
        const std::string var = var_name(prefix, F::name(), suffix);
        if (var_typed(var.c_str())) read_field<F>(would_be, var.c_str());
      }
    });
    if (refuses(*find(id), would_be)) {
      form_press_refused();
      return made::not_stored;
    }
    std::vector<std::string> vars = vars_of(prefix, suffix);
    vars.insert(vars.end(), also.begin(), also.end());
    correcting(id, std::move(vars));
    const std::size_t before = var_changes_stored();
    if (save_typed(id, prefix, suffix) < 0) return made::not_stored;
    // A failed write is told where the request ends.
    if (var_changes_stored() != before && glue_root<T>::save() != 0) {
      form_press_refused();
      return made::not_stored;
    }
    return made::stored;
  }

  // Whether the request typed the form's variable of the field (prefix + T
  // + "_" + F + suffix): what a computation may take from the form rather
  // than from the record as stored.
  template <auto Member>
  static bool typed(const char* prefix, const char* suffix) {
    bool out = false;
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      if constexpr (std::is_same_v<std::remove_cv_t<decltype(F::member)>, std::remove_cv_t<decltype(Member)>>)
        if constexpr (F::member == Member) out = var_typed(var_name(prefix, F::name(), suffix).c_str());
    });
    return out;
  }

  // A button that computes and stores at once ("Przelicz", "Na netto", a
  // price from a typed margin): it computes from the record as stored now,
  // never from what the page showed of it.  The stored record with the
  // fields the request typed laid over it goes to compute(record), which
  // sets what it computes (false: it refused and said why; nothing is
  // written); then one write: every field the request typed, and every
  // field the computation changed.  So a field a colleague changed since
  // the page was shown, and its user did not type, stays the colleague's,
  // or is computed from his value.  also: variables besides the record's
  // fields that the computation reads when typed (a gross price), stored
  // with it.  -1 when no record has the Id (nothing written), -2 when the
  // computation refused, -4 when a value is not a finite number (said on
  // the console, nothing written), else the last update's result.  Does not
  // save the file.
  template <class Compute>
  static int save_computed(std::uint32_t id, const char* prefix, const char* suffix, Compute&& compute,
                           const std::vector<std::string>& also = {}) {
    const T* found = find(id);
    if (!found) return -1;
    const T stored = *found;
    T rec = stored;
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      if constexpr (F::pos != 0) {
        const std::string var = var_name(prefix, F::name(), suffix);
        if (var_typed(var.c_str())) read_field<F>(rec, var.c_str());
      }
    });
    if (!compute(rec)) return -2;
    if (const int bad = not_finite(rec); bad >= 0) {
      say_not_finite((std::string("computed save of ") + M::name).c_str(), id, bad);
      return -4;
    }
    staged s;
    if (Tab* t = tab()) s.ref = by_id(t, id);
    if (!s.ref || s.ref->size == 0) return -1;
    int rc = 0;
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      if constexpr (F::pos != 0) {
        auto& v = F::of(rec);
        if constexpr (F::letter == 'g') v = vtab_kept_g(v);
        bool differs = false;
        if constexpr (F::letter == 's') differs = v.view() != F::of(stored).view() || v.is_null() != F::of(stored).is_null();
        else differs = v != F::of(stored);
        const std::string var = var_name(prefix, F::name(), suffix);
        const bool typed_now = var_typed(var.c_str());
        if (typed_now) var_stored(var.c_str());
        if (typed_now || differs) rc = F::ops::update(tab(), s.ref, arg_of<F>(rec), vtab_write_key{});
      }
    });
    for (const std::string& var : also)
      if (var_typed(var.c_str())) var_stored(var.c_str());
    return rc;
  }

  // One field of the form's save whose text the page reads itself (a rate
  // named by a number written with decimals): the stored record takes value
  // when the request typed the variable var.  0 when it did not.
  template <auto Member, class V>
  static int save_typed_as(std::uint32_t id, const char* var, V value) {
    if (!kal::var_typed(var)) return 0;
    kal::var_stored(var);
    return set_by_action<Member>(id, value);
  }

  // A value the page's action sets, not one its user typed into the field:
  // a state, flags, a number or a date given, a link to another record, a
  // pick, the time of a change, or a value computed from what was typed or
  // stored (a price from a typed margin, a total, a cost, a stock count).
  // Written into the stored record with that Id, a number as its file
  // keeps it (a margin of 33.3333 % as 33.33, hours of 20 minutes as 0.33),
  // so that what is computed from it now is what is computed from it after
  // a restart; a number that is not finite is never stored (said on the
  // console, -4).  0 for a missing
  // record (*found false), else the update's result.
  template <auto Member, class V>
  static int set_by_action(std::uint32_t id, V value, bool* found = nullptr) {
    Tab* t = tab();
    Ref* ref = t ? by_id(t, id) : nullptr;
    const bool any = ref && ref->size > 0;
    if (found) *found = any;
    int rc = 0;
    if (any) {
      M::for_each_field([&](auto f) {
        using F = decltype(f);
        if constexpr (std::is_same_v<std::remove_cv_t<decltype(F::member)>, std::remove_cv_t<decltype(Member)>>) {
          if constexpr (F::member == Member) {
            if constexpr (F::letter == 'g') {
              if (!std::isfinite(static_cast<double>(value))) {
                say_not_finite((std::string("set of ") + M::name).c_str(), id, F::pos);
                rc = -4;
                return;
              }
            }
            if constexpr (F::letter == 'g')
              rc = F::ops::update(t, ref, vtab_kept_g(static_cast<double>(value)), vtab_write_key{});
            else
              rc = F::ops::update(t, ref, value, vtab_write_key{});
          }
        }
      });
    }
    if (ref) vtab_api<T>::ref_delete(&ref);
    return rc;
  }
  // The same for a field the caller names at run time (the column of an
  // import); 0 when member is no field of the table.
  template <class V, class A>
  static int set_by_action(std::uint32_t id, V T::*member, A value, bool* found = nullptr) {
    int rc = 0;
    bool named = false;
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      if constexpr (std::is_same_v<std::remove_cv_t<decltype(F::member)>, V T::*>) {
        if (!named && F::member == member) {
          named = true;
          rc = set_by_action<F::member>(id, value, found);
        }
      }
    });
    return rc;
  }

  // The form's save of the staged record (mgs_T_update): the key first (a
  // staged Id other than the record's re-keys it), then the fields the
  // request typed; whatever else changed since the form was shown (a
  // colleague's change, a count, a flag) is kept.  Saves the file.
  static int update(std::uint32_t id) {
    staged s;
    if (!stage(s, id)) {
      std::printf("mgs_%s_update(Id=%ld): Brak %s w bazie !\n", M::name, static_cast<long>(id), M::name);
      return 0;
    }
    if (const int bad = not_finite(s.rec); bad >= 0) {
      say_not_finite((std::string("mgs_") + M::name + "_update").c_str(), id, bad);
      return -4;
    }
    int rc = 0;
    const std::string own = D::staging_prefix();
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      const std::string var = var_name(own.c_str(), F::name(), "");
      const bool typed = F::pos != 0 && kal::var_typed(var.c_str());
      if (typed) kal::var_stored(var.c_str());
      if (F::pos == 0 || typed) rc = F::ops::update(tab(), s.ref, arg_of<F>(s.rec), vtab_write_key{});
    });
    glue_root<T>::save();
    return rc;
  }

  // --- look-ups --------------------------------------------------------------------------

  template <auto Member>
  static glue_lookup_t<T, Member> lookup(std::uint32_t id, const char* member_name) {
    using R = glue_lookup_t<T, Member>;
    if constexpr (std::is_same_v<R, const char*>) {
      if (!_mgs) {
        static std::string no_root;
        no_root = std::string(member_name) + "() _mgs==NULL !";
        return no_root.c_str();
      }
      const T* row = find(id);
      return row ? (row->*Member).c_str() : D::missing_text();
    } else {
      const T* row = find(id);
      return row ? row->*Member : R{};
    }
  }

  template <auto Member, class V>
  static std::uint32_t id_by(V value) {
    std::uint32_t id = D::missing_key;
    bool found = false;
    each_by_id([&](const T& row) {
      if (found) return;
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(row.*Member)>, ostr>)
        found = (row.*Member).view() == std::string_view(value ? value : "");
      else
        found = row.*Member == value;
      if (found) id = key_of(row);
    });
    return id;
  }

  // --- text overrides ------------------------------------------------------------------

  static const char* vv(const char* text) {
    static hashtbl* overrides = nullptr;
    static const std::string file = std::string(M::name) + ".vv";
    return page_text_vv(&overrides, file.c_str(), text);
  }

  // --- choice lists --------------------------------------------------------------------

  static hashtbl* ht() {
    Tab* t = tab();
    hashtbl* h = hashtbl_new(t ? static_cast<std::uint32_t>(t->size) : 0);
    if (!h) return nullptr;
    std::string key;
    each_by_id([&](const T& row) {
      if (D::ht_key(row, key)) hashtbl_append(h, key.c_str(), from_z(key_of(row)));
    });
    return h;
  }

  static void app_label(const std::string& label) {
    if (D::select.label == glue_escape::attr)
      app_attr(label.c_str());
    else
      app_text(label.c_str());
  }

  static void app_option(const char* value, bool selected, const std::string& label) {
    const char q[2] = {D::select.quote, 0};
    app("<option value=");
    app(q);
    app(value);
    app(q);
    if (selected) app(" selected");
    app(">");
    app_label(label);
    app("\n");
  }

  // The option lines of the records that pass keep(row): 0; -1 when the
  // sorting table cannot be made, -2 when the records cannot be listed.
  template <class Keep>
  static int options(std::uint32_t selected, int flags, Keep&& keep) {
    constexpr glue_select_style st = D::select;
    // The options first (value, label), so that the row for no choice knows
    // whether one of them is the selected one.
    std::vector<std::pair<std::string, std::string>> rows;
    std::string label;
    if constexpr (st.order == glue_order::collation) {
      Tab* t = tab();
      hashtbl* h = hashtbl_new(t ? static_cast<std::uint32_t>(t->size) : 0);
      if (!h) return -1;
      const bool listed = each_in_id_order([&](const T& row) {
        if (keep(row) && D::label(row, label)) hashtbl_put(h, label.c_str(), from_z(key_of(row)));
      });
      if (!listed && tab()) {
        hashtbl_delete(&h);
        return -2;
      }
      rows.reserve(h->size);
      for (std::uint32_t i = 0; i < h->size; ++i) rows.emplace_back(h->values[i], h->keys[i]);
      hashtbl_delete(&h);
    } else {
      const bool listed = each_in_id_order([&](const T& row) {
        if (!keep(row)) return;
        if (!D::label(row, label)) label.clear();
        rows.emplace_back(from_z(key_of(row)), label);
      });
      if (!listed && tab()) return -2;
    }
    bool any_selected = false;
    for (const auto& [value, text] : rows) any_selected = any_selected || to_z(value.c_str()) == selected;
    const bool asked = st.none_exact_one ? flags == 1 : (flags & 1) != 0;
    const bool unlisted = (flags & glue_select_none_unless_listed) != 0 && !any_selected;
    if (asked || unlisted) {
      app("<option value=\"");
      app(st.none_value);
      app(unlisted || (!st.none_exact_one && selected == 0) ? "\" selected>" : "\">");
      app(st.none_text);
      app("\n");
    }
    for (const auto& [value, text] : rows) app_option(value.c_str(), to_z(value.c_str()) == selected, text);
    return 0;
  }
  static int options(std::uint32_t selected, int flags) {
    return options(selected, flags, [](const T&) { return true; });
  }

  template <class Keep>
  static int select_name(std::uint32_t selected, const char* name, int flags, Keep&& keep) {
    constexpr glue_select_style st = D::select;
    if (D::trace_select_name)
      std::printf("%s_select_name() Id=%ld select_name='%s'\n", M::name, static_cast<long>(selected), name ? name : "");
    Tab* t = tab();
    if (st.nothing_when_empty && (!t || t->size == 0)) return 0;
    app(st.head_open);
    app(name);
    app(st.head_close);
    int rc = options(selected, flags, keep);
    app("</select>");
    return rc;
  }
  static int select_name(std::uint32_t selected, const char* name, int flags) {
    return select_name(selected, name, flags, [](const T&) { return true; });
  }

  static int radio_name(std::uint32_t selected, const char* name) {
    hashtbl* h = ht();
    if (!h) return -1;
    for (std::uint32_t i = 0; i < h->size; ++i) {
      app("<input type=\"radio\" name=\"");
      app(name);
      app("\" value=\"");
      app(h->values[i]);
      app(to_z(h->values[i]) == selected ? "\" checked>" : "\">");
      app_attr(h->keys[i]);
      app("<br>\n");
    }
    hashtbl_delete(&h);
    return 0;
  }

 private:
  // The keys of stored records change only through the named members that
  // need it (declared above the glue): the repairs' re-keying and a
  // repairer's cost rows following its firm.
  friend bool ::Naprawy_tab_rekey(Naprawy_tab* tab, Naprawy_listelem* e, std::uint32_t id);
  friend int ::mgs_Naprawy_rekey(std::uint32_t from, std::uint32_t to);
  friend int ::mgs_Serwisanci_koszty_move_firm(std::uint32_t from, std::uint32_t to);

  // An action that gives the listed record e of the table t (one of those
  // that may share a key) the key id.  false when memory ran out or the
  // table refused it.
  template <class Elem>
  static bool set_key(Tab* t, Elem* e, std::uint32_t id) {
    Ref* one = t ? vtab_api<T>::ref_new() : nullptr;
    if (!one || !vtab_api<T>::ref_append(one, e)) {
      if (one) vtab_api<T>::ref_delete(&one);
      return false;
    }
    int rc = -1;
    with_key([&](auto f) { rc = decltype(f)::ops::update(t, one, id, vtab_write_key{}); });
    vtab_api<T>::ref_delete(&one);
    return rc == 0;
  }

  // An action that moves every record whose field Member holds from to
  // to (a record given another key takes the records that refer to it
  // along); saves the table when one moved.  How many moved.
  template <auto Member>
  static int move_references(std::uint32_t from, std::uint32_t to) {
    Tab* t = tab();
    if (!t) return 0;
    int moved = 0;
    M::for_each_field([&](auto f) {
      using F = decltype(f);
      if constexpr (std::is_same_v<std::remove_cv_t<decltype(F::member)>, std::remove_cv_t<decltype(Member)>>) {
        if constexpr (F::member == Member) {
          Ref* ref = F::ops::gets(t, from, VTAB_CMP_EQUAL);
          if (ref && ref->size > 0 && F::ops::update(t, ref, to, vtab_write_key{}) == 0)
            moved = static_cast<int>(ref->size);
          if (ref) vtab_api<T>::ref_delete(&ref);
        }
      }
    });
    if (moved) glue_root<T>::save();
    return moved;
  }

  // Sets field Pos of the records of ref from the staged record.  The setter
  // of every field is made once, in one table: a visit of every field for
  // each position made a number of functions that grew with the square of
  // the table's width, for a minute of compiling a wide table's pages.
  template <int Pos>
  static int put_field(Ref* ref, const T& rec) {
    static_assert(Pos >= 0 && Pos < M::field_count);
    return field_setters()[Pos](ref, rec);
  }
  using field_setter = int (*)(Ref*, const T&);
  static const std::array<field_setter, M::field_count>& field_setters() {
    static const std::array<field_setter, M::field_count> setters = [] {
      std::array<field_setter, M::field_count> a{};
      M::for_each_field([&](auto f) {
        using F = decltype(f);
        a[F::pos] = [](Ref* ref, const T& rec) {
          return F::ops::update(tab(), ref, arg_of<F>(rec), vtab_write_key{});
        };
      });
      return a;
    }();
    return setters;
  }
};

}  // namespace kal

#define MGS_GLUE_DEF_record(T)                                                                   \
  int mgs_##T##_from_ht(T* rec, const char* prefix, const char* suffix) {                        \
    return kal::glue<T>::from_ht(rec, prefix, suffix);                                           \
  }                                                                                              \
  int mgs_##T##_to_ht(const T* rec, const char* prefix, const char* suffix) {                    \
    return kal::glue<T>::to_ht(rec, prefix, suffix);                                             \
  }                                                                                              \
  int mgs_##T##_del_ht(const char* prefix, const char* suffix) { return kal::glue<T>::del_ht(prefix, suffix); } \
  int mgs_##T##_get(uint32_t Id, T* rec, const char* prefix, const char* suffix) {               \
    return kal::glue<T>::get(Id, rec, prefix, suffix);                                           \
  }
#define MGS_GLUE_DEF_create(T) \
  int mgs_##T##_create() { return kal::glue<T>::create(glue_desc<T>::staging_prefix().c_str(), ""); }
#define MGS_GLUE_DEF_create_from(T) \
  int mgs_##T##_create(const char* prefix, const char* suffix) { return kal::glue<T>::create(prefix, suffix); }
#define MGS_GLUE_X_UPDATE_DEF(T, F, k, r) \
  int mgs_##T##_update_##F(uint32_t Id) { return kal::glue<T>::update_field<vtab_meta<T>::f_##F>(Id); }
#define MGS_GLUE_DEF_update(T)          \
  T##_FIELDS(MGS_GLUE_X_UPDATE_DEF, T)  \
  int mgs_##T##_update(uint32_t Id) { return kal::glue<T>::update(Id); }
#define MGS_GLUE_DEF_lookup(T, F) \
  glue_lookup_t<T, &T::F> T##_##F(uint32_t Id) { return kal::glue<T>::lookup<&T::F>(Id, #T "_" #F); }
#define MGS_GLUE_DEF_key_by(T, F)                                                           \
  uint32_t T##_Id_by_##F(std::remove_cvref_t<decltype(vtab_field_arg<T, &T::F>())> value) { \
    return kal::glue<T>::id_by<&T::F>(value);                                               \
  }
#define MGS_GLUE_DEF_update_each(T) T##_FIELDS(MGS_GLUE_X_UPDATE_DEF, T)
#define MGS_GLUE_DEF_set(T, F)                                                                      \
  int mgs_##T##_upd_##F(uint32_t Id, std::remove_cvref_t<decltype(vtab_field_arg<T, &T::F>())> value) { \
    return kal::glue<T>::set_by_action<&T::F>(Id, value);                                           \
  }
#define MGS_GLUE_DEF_vv(T) \
  const char* T##_vv(const char* text) { return kal::glue<T>::vv(text); }
#define MGS_GLUE_DEF_ht(T) \
  hashtbl* T##_ht() { return kal::glue<T>::ht(); }
#define MGS_GLUE_DEF_select_options(T) \
  int T##_select_options(uint32_t selected, int flags) { return kal::glue<T>::options(selected, flags); }
#define MGS_GLUE_DEF_select_name(T)                                   \
  int T##_select_name(uint32_t selected, const char* name, int flags) { \
    return kal::glue<T>::select_name(selected, name, flags);          \
  }
#define MGS_GLUE_DEF_radio(T) \
  int T##_radio_name(uint32_t selected, const char* name) { return kal::glue<T>::radio_name(selected, name); }

/*
 * Rounds money to whole grosze by the decimal a double prints as, not by its binary value.
 * decimal_of reads the shortest text of std::to_chars into a sign, an integer mantissa and a power
 * of ten. The product, quotient and VAT code then scale those integers in 128-bit arithmetic,
 * round half away from zero on the magnitude and put the sign back last. Each of them returns
 * false rather than leave the int64 range.
 */
#include "lib/money.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using u128 = unsigned __int128;

// A finite number as the decimal it is written as: ±mantissa x 10^exponent.
struct Decimal {
  bool negative = false;
  std::uint64_t mantissa = 0;  // at most 17 digits
  int exponent = 0;
};

bool decimal_of(double x, Decimal* d) {
  if (!std::isfinite(x)) return false;
  char buf[64];
  // Scientific form without a precision gives the shortest digits that read back as x, so 1.005
  // arrives as "1.005e+00" and not as its binary neighbour.
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  if (r.ec != std::errc()) return false;
  const char* p = buf;
  *d = Decimal{};
  if (*p == '-') {
    d->negative = true;
    ++p;
  }
  int fraction = 0;
  bool after_point = false;
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p == '.') {
      after_point = true;
      continue;
    }
    d->mantissa = d->mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    if (after_point) ++fraction;
  }
  int exponent = 0;
  // std::from_chars accepts no leading plus sign, so it is stepped over.
  if (p < r.ptr && *p == 'e') std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
  // Each digit after the point lowers the power of ten: 1.005 gives mantissa 1005, fraction 3 and
  // exponent 0 - 3 = -3.
  d->exponent = exponent - fraction;
  return true;
}

u128 pow10(int k) {
  u128 v = 1;
  while (k-- > 0) v *= 10;
  return v;
}

// a x b x 100 rounded half away from zero.
bool cents_of_product(const Decimal& a, const Decimal& b, std::int64_t* cents) {
  constexpr u128 kMax = static_cast<u128>(std::numeric_limits<std::int64_t>::max());
  u128 p = static_cast<u128>(a.mantissa) * b.mantissa;  // below 10^34
  // The + 2 is the factor 100 that turns units into grosze.
  const int e = a.exponent + b.exponent + 2;
  u128 q = 0;
  if (p == 0) {
    q = 0;
  } else if (e >= 0) {
    if (e > 19) return false;
    const u128 scale = pow10(e);
    // The limit is divided rather than the product multiplied, so the test itself cannot overflow.
    if (p > kMax / scale) return false;
    q = p * scale;
  } else if (-e <= 38) {
    const u128 scale = pow10(-e);
    q = p / scale;
    // Rounding half away from zero on the magnitude: 1.005 x 1 gives p = 1005 and e = -1, so q =
    // 100 with remainder 5, and 5 x 2 >= 10 makes 101 grosze.
    if ((p % scale) * 2 >= scale) ++q;
  }
  if (q > kMax) return false;
  const auto magnitude = static_cast<std::int64_t>(q);
  *cents = a.negative != b.negative ? -magnitude : magnitude;
  return true;
}

// With exponent 0, money_cents is the product amount x 1 and shares its rounding.
const Decimal kOne{false, 1, 0};

}  // namespace

namespace kal {

bool money_cents(double amount, std::int64_t* cents) {
  Decimal d;
  return decimal_of(amount, &d) && cents_of_product(d, kOne, cents);
}

bool money_product_cents(double a, double b, std::int64_t* cents) {
  Decimal da, db;
  return decimal_of(a, &da) && decimal_of(b, &db) && cents_of_product(da, db, cents);
}

bool money_quotient_cents(double a, double b, std::int64_t* cents) {
  Decimal da, db;
  if (!decimal_of(a, &da) || !decimal_of(b, &db) || db.mantissa == 0) return false;
  // a / b x 100 = da.mantissa x 10^shift / db.mantissa.
  const int shift = da.exponent + 2 - db.exponent;
  u128 num = da.mantissa, den = db.mantissa;  // each below 10^17
  if (shift >= 0) {
    // Up to 10^21, a mantissa below 10^17 stays below 10^38, within 128 bits.
    if (shift > 21) return false;
    num *= pow10(shift);
  } else if (-shift > 21) {
    num = 0;  // below a thousandth of a grosz
  } else {
    den *= pow10(-shift);
  }
  // Worked: 1 / 3 has shift 2, num = 100 and den = 3, so q = 33 with remainder 1, and 2 < 3 keeps
  // 33.
  u128 q = num / den;
  if ((num % den) * 2 >= den) ++q;
  if (q > static_cast<u128>(std::numeric_limits<std::int64_t>::max())) return false;
  const auto magnitude = static_cast<std::int64_t>(q);
  *cents = da.negative != db.negative ? -magnitude : magnitude;
  return true;
}

bool vat_in_gross_cents(std::int64_t gross, double factor, std::int64_t* vat) {
  Decimal f;
  if (!decimal_of(factor, &f) || f.negative || f.mantissa == 0) return false;
  // factor = p / q, both whole and at most 10^19, so that gross x (p - q)
  // stays within 128 bits; the VAT is gross x (p - q) / p.
  using i128 = __int128;
  constexpr int kDigits = 19;
  const i128 limit = static_cast<i128>(pow10(kDigits));
  // Worked: gross 12345 at factor 1.23 gives p = 123, q = 100 and whole = 12345 x 23 = 283935;
  // 283935 / 123 is 2308 with remainder 51, and 102 < 123, so the VAT is 23,08.
  i128 p = f.mantissa, q = 1;
  if (f.exponent >= 0) {
    if (f.exponent > kDigits) return false;
    p *= static_cast<i128>(pow10(f.exponent));
  } else {
    if (-f.exponent > kDigits) return false;
    q = static_cast<i128>(pow10(-f.exponent));
  }
  if (p > limit) return false;
  const i128 whole = static_cast<i128>(gross) * (p - q);
  const i128 magnitude = whole < 0 ? -whole : whole;
  i128 v = magnitude / p;
  if ((magnitude % p) * 2 >= p) ++v;
  if (v > std::numeric_limits<std::int64_t>::max()) return false;
  *vat = static_cast<std::int64_t>(whole < 0 ? -v : v);
  return true;
}

double money_round(double amount) {
  std::int64_t cents = 0;
  if (money_cents(amount, &cents)) return money_of_cents(cents);
  // An amount too large for int64 grosze comes back unrounded; NaN and infinities become 0.0.
  return std::isfinite(amount) ? amount : 0.0;
}

}  // namespace kal

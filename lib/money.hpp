// Money: amounts of two decimals held in doubles, rounded to the grosz in
// decimal.
#pragma once

#include <cstdint>

namespace kal {

// Money is a double with two decimals.  Amounts are rounded to the grosz half
// away from zero as decimal arithmetic rounds them: a number takes part as the
// decimal it is written as (its shortest form, 1.005 and 0.285, not their
// binary neighbours just below), so 1.005 is 1.01, 10.125 is 10.13, -1.237
// is -1.24 and 16.50 at 23 % is 20.30.  The grosze are counted in 64 bits.
// Every number made to fit a file of two decimals goes this way (the table
// files' number writer, lib/vtab_codec), never through a binary double's
// printf, which gives 1.00 and 10.12 for the first two.
//
// The amount in grosze, rounded half away from zero; false for a number that
// is not finite or beyond 64 bits of grosze.
bool money_cents(double amount, std::int64_t* cents);
// a x b in grosze, the same way.
bool money_product_cents(double a, double b, std::int64_t* cents);
// a / b in grosze, the same way; false when b is 0 or either is not finite.
bool money_quotient_cents(double a, double b, std::int64_t* cents);
// The VAT that a gross amount of grosze holds at the VAT factor (1 + rate /
// 100): gross x (factor - 1) / factor, rounded half away from zero, the
// factor taken as the decimal it is written as (1.23, 1.235); 123,45 at
// 1.23 holds 23,08.  Its net is gross less that VAT.  false for a factor
// that is not finite or not above 0.
bool vat_in_gross_cents(std::int64_t gross, double factor, std::int64_t* vat);
// The amount rounded to the grosz; 0.0 for a number that is not finite.
double money_round(double amount);
// Grosze as an amount.
inline double money_of_cents(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }
// The most grosze an amount may hold either way: 2^53 - 1, the whole grosze
// that a double (the money of the table files) holds exactly, 90 071 992
// 547 409,91.
inline constexpr std::int64_t kMoneyMaxCents = (std::int64_t{1} << 53) - 1;
}  // namespace kal

// The real program with chosen rewrites made to fail, as a disk that cannot
// take the file would (tests/write_faults.c, preloaded into the program):
//
//   kal::write_faults::Faults faults;
//   options.env = faults.env();               // for the program's start
//   faults.fail({"Towary.dat", "sess"});      // those rewrites fail from now on
//   ...
//   faults.fail({});                          // none does
//
// A name fails every rewrite of a file whose name begins with it
// ("Towary.dat" the goods' file, not "Towary_magazyn.dat"; "sess" every
// session's file), with the system's error kError.
//
// The test program needs KAL_WRITE_FAULTS (the library's path) as a compile
// definition.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/kal_testutil.hpp"

#ifndef KAL_WRITE_FAULTS
#error "KAL_WRITE_FAULTS must name the library that makes the program's rewrites fail"
#endif

namespace kal::write_faults {

// What the system says of such a failure.
inline constexpr char kError[] = "Input/output error";

class Faults {
 public:
  Faults() : control_(dir_.file("fail.txt")) { fail({}); }
  Faults(const Faults&) = delete;
  Faults& operator=(const Faults&) = delete;

  // The environment of a program whose rewrites this makes fail.  The
  // sanitizer's runtime then no longer comes first among the libraries,
  // which it is told to accept.
  std::vector<std::string> env() const {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {std::string("LD_PRELOAD=") + KAL_WRITE_FAULTS, "KAL_WRITE_FAULTS=" + control_,
            std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0"};
  }

  // From now on the rewrites of these files fail, and no others.
  void fail(const std::vector<std::string>& names) const {
    std::string list;
    for (const std::string& n : names) list += n + "\n";
    std::ofstream(control_, std::ios::binary | std::ios::trunc) << list;
  }

 private:
  kaltest::TempDir dir_{"write_faults"};
  std::string control_;
};

}  // namespace kal::write_faults

// Console lines of work done on a helper thread.  Such a thread captures what
// it would print, and the thread that waits for it prints the captures in an
// order of its own choosing, so the console reads the same however the work
// was shared out.
#pragma once

#include <string>

namespace kal {

// printf to standard output, or to the calling thread's capture while one is
// open.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens a capture for the calling thread for its lifetime; captures nest.
class console_capture {
 public:
  explicit console_capture(std::string& into);
  ~console_capture();
  console_capture(const console_capture&) = delete;
  console_capture& operator=(const console_capture&) = delete;

 private:
  std::string* outer_;
};

// The lines a loop over what a request carries would print, one for each
// item: the first few are printed, the rest only counted, and the count said
// when the object goes, so that a request of thousands of items logs a few
// lines.
class console_few {
 public:
  explicit console_few(const char* what, unsigned most = 5) : what_(what), most_(most) {}
  ~console_few();
  console_few(const console_few&) = delete;
  console_few& operator=(const console_few&) = delete;
  // Whether this item's line is to be printed (counts it either way).
  bool print();

 private:
  const char* what_;
  unsigned most_, count_ = 0;
};

}  // namespace kal

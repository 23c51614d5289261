/*
 * Formats console output to standard output, or appends it to the string of the thread's innermost
 * open console_capture. Each capture saves the pointer it replaces and restores it on destruction,
 * so captures nest. console_few's closing count line goes through the same path.
 */
#include "lib/console.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace kal {

namespace {
thread_local std::string* capture = nullptr;
}

void console_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (capture == nullptr) {
    std::vprintf(format, args);
    va_end(args);
    return;
  }
  // The sizing call consumes args, so a copy formats the text itself.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    std::vector<char> text(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    capture->append(text.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
}

console_capture::console_capture(std::string& into) : outer_(capture) { capture = &into; }

console_capture::~console_capture() { capture = outer_; }

bool console_few::print() { return ++count_ <= most_; }

console_few::~console_few() {
  // With most 5 and 8 calls, this prints "3 more not said".
  if (count_ > most_) console_printf("%s: %u more not said\n", what_, count_ - most_);
}

}  // namespace kal

// The regular-expression machinery the tests use, compiled once.
//
// Matching a std::regex instantiates the whole of the library's compiler and
// executor: about half the code of a test file that uses one, generated (and
// instrumented by the sanitizers) anew in every such file.  These
// declarations tell the compiler that tests/kal_regex.cpp holds that code for
// the kinds the tests use (char patterns over strings and C strings); a file
// that uses another kind instantiates it itself, as before.
//
// The names below are the internals of GCC 12's library; any other library
// simply compiles the machinery in every file.
#pragma once

#include <regex>
#include <string>

#if defined(__GLIBCXX__) && defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE == 12
#define KAL_REGEX_SHARED 1

// The search and match algorithm over one kind of iterator, with its
// results and the iterator over matches (regex_replace uses it).
#define KAL_REGEX_OVER(X, It)                                                                                        \
  X template bool std::__detail::__regex_algo_impl<It, std::allocator<std::sub_match<It>>, char,                     \
                                                   std::regex_traits<char>>(                                         \
      It, It, std::match_results<It>&, const std::basic_regex<char>&, std::regex_constants::match_flag_type,        \
      std::__detail::_RegexExecutorPolicy, bool);                                                                    \
  X template class std::match_results<It>;                                                                           \
  X template class std::regex_iterator<It>;

#define KAL_REGEX_TEMPLATES(X)                                                               \
  X template class std::basic_regex<char>;                                                   \
  X template class std::regex_traits<char>;                                                  \
  X template class std::__detail::_Scanner<char>;                                            \
  X template class std::__detail::_NFA<std::regex_traits<char>>;                             \
  X template class std::__detail::_Compiler<std::regex_traits<char>>;                        \
  X template class std::__detail::_StateSeq<std::regex_traits<char>>;                        \
  X template class std::__detail::_BracketMatcher<std::regex_traits<char>, false, false>;    \
  X template class std::__detail::_BracketMatcher<std::regex_traits<char>, false, true>;     \
  X template class std::__detail::_BracketMatcher<std::regex_traits<char>, true, false>;     \
  X template class std::__detail::_BracketMatcher<std::regex_traits<char>, true, true>;      \
  KAL_REGEX_OVER(X, std::string::const_iterator)                                             \
  KAL_REGEX_OVER(X, const char*)

KAL_REGEX_TEMPLATES(extern)
#endif

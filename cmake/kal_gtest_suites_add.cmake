# Run by CTest (see kal_gtest_suites.cmake): lists the suites of the test
# program KAL_PROGRAM and writes to KAL_TESTS_FILE its CTest tests: its
# suites together as one, a test of its own for each case named in
# KAL_OWN_PROCESS, a suite named in KAL_SHARDS ("Suite=n") as n tests of
# every n-th case each, the suites of a common prefix ("Prefix/*=n")
# together; with KAL_APART a test per suite.
execute_process(
  COMMAND "${KAL_PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${KAL_WORKING_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${KAL_PROGRAM} --gtest_list_tests failed (${result}):\n${output}")
endif()

# A suite's line starts in the first column ("Suite.", "Table/0.  # TypeParam
# = ..."); its cases follow, indented ("  Case", "  Case/0  # GetParam() =
# ...").
string(REPLACE ";" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite} 0)
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)( .*)?$" AND NOT suite STREQUAL "")
    list(FIND KAL_OWN_PROCESS "${suite}.${CMAKE_MATCH_1}" at)
    if(at EQUAL -1)
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
    else()
      list(APPEND own_${suite} "${suite}.${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()

# A suite of the same name in another program (included before) is told
# apart by the program's name.
get_filename_component(program_name "${KAL_PROGRAM}" NAME)
set(script "")
function(add_one name filter)
  set(environment "${KAL_ENVIRONMENT}")
  if(ARGC GREATER 2)
    list(APPEND environment ${ARGN})
  endif()
  string(APPEND script
    "set(kal_name [==[${name}]==])\n"
    "list(FIND kal_suites_seen \"\${kal_name}\" kal_at)\n"
    "if(NOT kal_at EQUAL -1)\n"
    "  set(kal_name [==[${name}@${program_name}]==])\n"
    "endif()\n"
    "list(APPEND kal_suites_seen \"\${kal_name}\")\n"
    "add_test(\"\${kal_name}\" [==[${KAL_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties(\"\${kal_name}\" PROPERTIES WORKING_DIRECTORY [==[${KAL_WORKING_DIR}]==]"
    " SKIP_RETURN_CODE 77 ENVIRONMENT \"${environment}\" ${KAL_PROPERTIES})\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()
# A KAL_SHARDS entry "Prefix/*=n" takes every suite whose name starts with
# "Prefix/" (one per table of a typed suite) together: n tests of every n-th
# of their cases, named "Prefix" (n = 1) or "Prefix/shard-k-of-n".
set(grouped)
foreach(entry IN LISTS KAL_SHARDS)
  if(entry MATCHES "^(.+)/\\*=([0-9]+)$")
    set(prefix "${CMAKE_MATCH_1}")
    set(shards ${CMAKE_MATCH_2})
    set(any FALSE)
    foreach(suite IN LISTS suites)
      string(FIND "${suite}" "${prefix}/" at)
      if(at EQUAL 0 AND cases_${suite} GREATER 0 AND NOT own_${suite})
        list(APPEND grouped "${suite}")
        set(any TRUE)
      endif()
    endforeach()
    if(any AND shards GREATER 1)
      math(EXPR last "${shards} - 1")
      foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        add_one("${prefix}/shard-${number}-of-${shards}" "${prefix}/*"
          "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${index}")
      endforeach()
    elseif(any)
      add_one("${prefix}" "${prefix}/*")
    endif()
  endif()
endforeach()
# The other suites: a suite named in KAL_SHARDS ("Suite=n") as n tests, the
# rest together as one test named after the program ("test_texts": "texts"),
# or after its suite when it is the only one; with KAL_APART a test each.
set(together)
set(together_own)
foreach(suite IN LISTS suites)
  list(FIND grouped "${suite}" at)
  if(NOT at EQUAL -1)
    continue()
  endif()
  if(cases_${suite} GREATER 0)
    set(filter "${suite}.*")
    if(own_${suite})
      list(JOIN own_${suite} ":" own)
      string(APPEND filter "-${own}")
    endif()
    set(shards 1)
    foreach(entry IN LISTS KAL_SHARDS)
      if(entry MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
        set(shards ${CMAKE_MATCH_2})
      endif()
    endforeach()
    if(shards GREATER 1)
      math(EXPR last "${shards} - 1")
      foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        add_one("${suite}/shard-${number}-of-${shards}" "${filter}"
          "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${index}")
      endforeach()
    elseif(KAL_APART)
      add_one("${suite}" "${filter}")
    else()
      list(APPEND together "${suite}")
      list(APPEND together_own ${own_${suite}})
    endif()
  endif()
  foreach(case IN LISTS own_${suite})
    add_one("${case}" "${case}")
  endforeach()
endforeach()
list(LENGTH together count)
if(count GREATER 0)
  set(name "${together}")
  if(count GREATER 1)
    string(REGEX REPLACE "^test_" "" name "${program_name}")
  endif()
  list(TRANSFORM together APPEND ".*")
  list(JOIN together ":" filter)
  if(together_own)
    list(JOIN together_own ":" own)
    string(APPEND filter "-${own}")
  endif()
  add_one("${name}" "${filter}")
endif()
file(WRITE "${KAL_TESTS_FILE}" "${script}")

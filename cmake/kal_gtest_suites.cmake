# kal_gtest_suites(<target> [APART] [ENVIRONMENT <var=value>...]
#                  [OWN_PROCESS <Suite.Case>...]
#                  [SHARDS <Suite>=<n>...]
#                  [PROPERTIES <property> <value>...])
#
# Registers the GoogleTest program's tests with CTest: one CTest test runs
# every suite of the program in one process ("<program>
# --gtest_filter=A.*:B.*"), named after the program without "test_" (after
# the suite when the program has only one), and the program's output lists
# each case with its result.  Starting a sanitized test program costs about half a second
# of processor time, which was spent on every case when each one ran in a
# process of its own, and on every suite when each suite did.  APART makes
# it one CTest test per suite ("Suite", "Prefix/Suite", "Suite/0"), for a
# program whose suites run for minutes each.  A case named in OWN_PROCESS,
# one that checks what the program does the first time in its life, still
# runs alone in a process of its own (a CTest test "Suite.Case").  A suite
# named in SHARDS runs as n CTest tests ("Suite/shard-1-of-n" ...), each
# running every n-th of its cases (GoogleTest's own sharding), so that a
# suite that takes many minutes runs beside the others instead of after
# them.  "Prefix/*=n" in SHARDS takes the suites whose names start with
# "Prefix/" together, as n CTest tests ("Prefix" when n is 1): a typed suite
# of a few seconds per table then starts its program a few times instead of
# once per table.  PROPERTIES are set on every CTest test of the program.
#
# As with gtest_discover_tests' PRE_TEST mode, the suites are read from the
# program ("--gtest_list_tests") when CTest runs and the program is newer
# than the list read before.  A CTest test that ran a case that skipped is
# reported as skipped when none of its cases failed (tests/kal_gtest_main.cpp
# exits with 77 then, SKIP_RETURN_CODE), so that a program whose suites
# partly skip does not show as passed; a failure is reported as one,
# whatever else skipped.
#
# One case alone: tests/<program> --gtest_filter=Suite.Case in the build
# directory.
set(KAL_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/kal_gtest_suites_add.cmake)

function(kal_gtest_suites target)
  cmake_parse_arguments(K "APART" "" "ENVIRONMENT;OWN_PROCESS;SHARDS;PROPERTIES" ${ARGN})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(include_file "${base}_include.cmake")
  set(tests_file "${base}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS \"$<TARGET_FILE:${target}>\")
  if(NOT EXISTS \"${tests_file}\" OR
     NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR
     NOT \"${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    set(KAL_PROGRAM [==[$<TARGET_FILE:${target}>]==])
    set(KAL_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(KAL_ENVIRONMENT [==[${K_ENVIRONMENT}]==])
    set(KAL_PROPERTIES [==[${K_PROPERTIES}]==])
    set(KAL_OWN_PROCESS [==[${K_OWN_PROCESS}]==])
    set(KAL_SHARDS [==[${K_SHARDS}]==])
    set(KAL_APART ${K_APART})
    set(KAL_TESTS_FILE [==[${tests_file}]==])
    include([==[${KAL_GTEST_SUITES_SCRIPT}]==])
  endif()
  include(\"${tests_file}\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

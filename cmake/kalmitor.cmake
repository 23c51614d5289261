# Build helpers shared by every folder.
#
# Text inside the program is Windows-1250, so string literals of every
# translation unit are compiled into that code page.  Two exceptions keep the
# bytes their language needs: files whose name ends in "_es.cpp" hold Spanish
# texts (ISO-8859-1, so that the letter n with tilde is F1) and files whose name
# ends in "_ru.cpp" hold Russian texts (UTF-8).

function(kal_set_charset)
  foreach(src IN LISTS ARGN)
    get_filename_component(name "${src}" NAME)
    if(name MATCHES "_es\\.cpp$")
      set(cs ISO-8859-1)
    elseif(name MATCHES "_ru\\.cpp$")
      set(cs UTF-8)
    else()
      set(cs CP1250)
    endif()
    set_property(SOURCE "${src}" APPEND PROPERTY COMPILE_OPTIONS "-fexec-charset=${cs}")
    # The precompiled headers hold Windows-1250 texts.
    if(NOT cs STREQUAL "CP1250")
      set_property(SOURCE "${src}" PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# The headers that nearly every source of the program's libraries reads,
# parsed once into a precompiled header (target kal_pch) instead of in every
# source: reading them took most of the time of compiling a page's source.
# A source compiled with another code page (kal_set_charset) reads them
# itself.
set(KAL_PCH_HEADERS
  <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <ctime> <functional> <map> <memory>
  <string> <string_view> <utility> <vector>
  [["lib/convert.hpp"]] [["server/serv.hpp"]] [["server/sess.hpp"]] [["server/ustawienia.hpp"]]
  [["server/msgs.hpp"]] [["server/page_out.hpp"]] [["server/html_form.hpp"]] [["server/texts.hpp"]]
  [["mages/glue_impl.hpp"]])

# kal_use_pch(<target> [<header>])
# The target's sources read the headers above from the precompiled header,
# which is built once, with the flags of the libraries.  With a header (a
# path under the source directory), the target has a precompiled header of
# its own, built with its own flags: the headers above and then that one,
# which each of its sources thus reads before a line of its own (a source
# that reads no precompiled header is given it with -include).
function(kal_use_pch target)
  if(ARGC GREATER 1)
    # The precompiled header holds Windows-1250 texts (the option of each
    # source, kal_set_charset, comes after this one).
    target_compile_options(${target} PRIVATE -fexec-charset=CP1250)
    target_precompile_headers(${target} PRIVATE ${KAL_PCH_HEADERS} "\"${ARGV1}\"")
    get_target_property(srcs ${target} SOURCES)
    foreach(src IN LISTS srcs)
      get_source_file_property(skip "${src}" SKIP_PRECOMPILE_HEADERS)
      if(skip)
        set_property(SOURCE "${src}" APPEND PROPERTY COMPILE_OPTIONS
                     "-include;${PROJECT_SOURCE_DIR}/${ARGV1}")
      endif()
    endforeach()
    return()
  endif()
  if(NOT TARGET kal_pch)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/kal_pch.cpp CONTENT "// The precompiled header of the program's libraries.\n")
    add_library(kal_pch OBJECT ${PROJECT_BINARY_DIR}/kal_pch.cpp)
    target_include_directories(kal_pch PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(kal_pch PRIVATE -fexec-charset=CP1250)
    target_precompile_headers(kal_pch PRIVATE ${KAL_PCH_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM kal_pch)
endfunction()

# kal_library(<name> [RECURSE] [DEPS <targets>...] [FIRST <header>])
# A static library of every .cpp in the current folder, with RECURSE also of
# its subfolders (an interface library while the folder has no sources yet).
# FIRST: a header every source reads before a line of its own (kal_use_pch).
function(kal_library name)
  cmake_parse_arguments(K "RECURSE" "FIRST" "DEPS" ${ARGN})
  if(K_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    kal_set_charset(${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${K_DEPS})
    kal_use_pch(${name} ${K_FIRST})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${K_DEPS})
  endif()
endfunction()

# kal_program(<name> <sources>...)
# The programs land side by side at the top of the build directory.
function(kal_program name)
  add_executable(${name} ${ARGN})
  kal_set_charset(${ARGN})
  target_link_libraries(${name} PRIVATE kal_all)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()

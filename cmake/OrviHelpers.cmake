# Project-wide compile settings and the small functions every folder uses.

add_library(orvi_warnings INTERFACE)
target_compile_options(orvi_warnings INTERFACE -Wall -Wextra)
# Every source includes headers from the repository root: #include "platform/paths.h".
target_include_directories(orvi_warnings INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(orvi_warnings INTERFACE Threads::Threads)
# A program records only the shared libraries it really uses (the link-dependency checks
# of the tests rely on it).
target_link_options(orvi_warnings INTERFACE -Wl,--as-needed)

if(ORVI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ORVI_FUZZ)
  # Coverage for every library the fuzzers link; the fuzzer main comes with each target.
  # An undefined-behaviour report ends the run like a crash, so the fuzzer keeps it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzzers)
endif()

# orvi_add_library(<name> [GUI] [LIBS <lib>...] [PUBLIC_LIBS <lib>...])
# One static library from every .cpp of the calling folder (not its subfolders).
# LIBS are linked PRIVATE: what only the sources use does not reach the users' compile
# lines. PUBLIC_LIBS are those the folder's headers need (their include paths and
# definitions pass on to every user). GUI libraries may use wxWidgets (public: their
# headers declare windows); the others must not.
# orvi_add_resource_copy(target FOLDER <folder below dist> FILES <files...> COMMENT <text>)
# Copies the files into the program folder; rebuilt when one of them changes.
function(orvi_add_resource_copy target)
  cmake_parse_arguments(ARG "" "FOLDER;COMMENT" "FILES" ${ARGN})
  set(dir "${ORVI_DIST_DIR}/${ARG_FOLDER}")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARG_FILES} "${dir}"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${ARG_FILES}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${stamp}")
endfunction()

function(orvi_add_library name)
  cmake_parse_arguments(ARG "GUI" "" "LIBS;PUBLIC_LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  file(GLOB hdrs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT srcs)
    # Headers only (so far): an interface library that carries the dependencies.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE orvi_warnings ${ARG_LIBS} ${ARG_PUBLIC_LIBS})
    if(ARG_GUI)
      target_link_libraries(${name} INTERFACE orvi_wx)
    endif()
    return()
  endif()
  add_library(${name} STATIC ${srcs} ${hdrs})
  target_link_libraries(${name} PUBLIC orvi_warnings ${ARG_PUBLIC_LIBS})
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  if(ARG_GUI)
    target_link_libraries(${name} PUBLIC orvi_wx)
  endif()
endfunction()

# orvi_add_program(<name> SOURCES ... LIBS ... [SUBDIR <dir below dist>])
# A shipped program, written into the install tree.
function(orvi_add_program name)
  cmake_parse_arguments(ARG "" "SUBDIR;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orvi_warnings ${ARG_LIBS})
  set(out "${ORVI_DIST_DIR}")
  if(ARG_SUBDIR)
    set(out "${ORVI_DIST_DIR}/${ARG_SUBDIR}")
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${out}")
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME "${ARG_OUTPUT_NAME}")
  endif()
endfunction()

# orvi_add_gtest(<name> SOURCES ... LIBS ... [GUI] [LABELS ...] [TIMEOUT s])
# A GoogleTest executable registered with CTest. GUI tests need a display: the test
# command runs them under xvfb-run, and they carry the label "gui"; their main comes
# from orvi_test_support_gui_main (wx initialised, the wx platform installed).
set(ORVI_LSAN_GUI_SUPP "${PROJECT_SOURCE_DIR}/tests/lsan-gui.supp")
function(orvi_add_gtest name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  # Several people work in one tree: a test group whose sources are not all written yet
  # is left out with a warning, so that it does not stop everybody else's build. In CI
  # a missing source is an error.
  foreach(src ${ARG_SOURCES})
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${CMAKE_CURRENT_SOURCE_DIR}/${src}")
    endif()
    if(NOT EXISTS "${src}")
      if(DEFINED ENV{CI})
        message(FATAL_ERROR "${name}: missing source ${src}")
      endif()
      message(WARNING "${name}: left out, missing source ${src}")
      return()
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  # GUI tests get a main that sets wx up around the tests (tests/support/wx_test_support.h);
  # a test that defines its own main keeps it.
  if(ARG_GUI)
    set(test_main orvi_test_support_gui_main)
  else()
    set(test_main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE orvi_warnings ${ARG_LIBS} GTest::gtest GTest::gmock ${test_main})
  target_compile_definitions(${name} PRIVATE
    ORVI_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORVI_DIST_DIR="${ORVI_DIST_DIR}"
    ORVI_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(labels ${ARG_LABELS})
  set(env "")
  if(ARG_GUI)
    list(APPEND labels gui)
    target_link_libraries(${name} PRIVATE orvi_wx)
    # The toolkit's own allocations are suppressed by their allocation site: only the
    # allocating function and its caller are kept with each allocation, so a library
    # further down the stack (the toolkit's event loop under one of our handlers) never
    # hides a leak of ours.
    list(APPEND env "LSAN_OPTIONS=suppressions=${ORVI_LSAN_GUI_SUPP}:print_suppressions=0"
                    "ASAN_OPTIONS=malloc_context_size=2")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}"
    ENVIRONMENT "${env}")
endfunction()

# orvi_add_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target, built only with ORVI_FUZZ.
function(orvi_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ORVI_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE orvi_warnings ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  add_dependencies(fuzzers ${name})
endfunction()

# orvi_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program; never a test.
function(orvi_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orvi_warnings ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# orvi_add_link_check(<target> FORBID <expression>...): a test that fails when the
# program loads a library (as ldd lists them) matching one of the expressions; for test
# groups meant to run without the toolkit or a library they do not use.
function(orvi_add_link_check target)
  cmake_parse_arguments(ARG "" "" "FORBID" ${ARGN})
  if(NOT TARGET ${target})
    return()
  endif()
  list(JOIN ARG_FORBID "|" pattern)
  add_test(NAME ${target}_links
    COMMAND sh -c "! ldd \"$1\" | grep -E \"$2\"" sh $<TARGET_FILE:${target}> "${pattern}")
  set_tests_properties(${target}_links PROPERTIES LABELS links)
endfunction()

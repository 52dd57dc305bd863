# Reads what `ctest -N --show-only=json-v1` printed about the tests it would
# run and writes to OUT, one a line, the build targets those tests need:
#
#   cmake -DLIST=tests.json -DOUT=targets -DBUILD_DIR=build -DSOURCE_DIR=. \
#         -P scripts/lib/ctest-targets.cmake
#
#   "test <target>"      a program of the build that a test runs, directly
#                        (a GoogleTest program) or as an argument of a script
#                        (scripts/lib/with-server ... build/tests/servers/test_servers)
#   "not-built <target>" a test program that was never built: ctest only knows
#                        it as <target>_NOT_BUILT (gtest_discover_tests)
#   "program"            a test runs a script of ours that starts the program
#                        itself (build/src/peraluz)
#   "tests <N>"          how many tests matched, always the last line
#
# A program's target is its file's name, as every add_executable of ours
# names it. Running the tests needs no more than these: CMake builds what
# each target depends on (the peraluz program for the tests that run it,
# through their add_dependencies).

cmake_minimum_required(VERSION 3.19)

file(READ "${LIST}" json)
get_filename_component(build_dir "${BUILD_DIR}" ABSOLUTE)
get_filename_component(source_dir "${SOURCE_DIR}" ABSOLUTE)

string(JSON count ERROR_VARIABLE no_tests LENGTH "${json}" tests)
if(no_tests)
  set(count 0)
endif()

set(lines "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${json}" tests ${i} name)
    if(name MATCHES "^(.+)_NOT_BUILT$")
      list(APPEND lines "not-built ${CMAKE_MATCH_1}")
      continue()
    endif()
    string(JSON args ERROR_VARIABLE no_command LENGTH "${json}" tests ${i} command)
    if(no_command OR args EQUAL 0)
      continue()
    endif()
    math(EXPR last_arg "${args} - 1")
    foreach(a RANGE ${last_arg})
      string(JSON arg GET "${json}" tests ${i} command ${a})
      if(NOT IS_ABSOLUTE "${arg}" OR IS_DIRECTORY "${arg}")
        continue()
      endif()
      string(FIND "${arg}" "${build_dir}/" in_build)
      if(in_build EQUAL 0)
        get_filename_component(target "${arg}" NAME)
        list(APPEND lines "test ${target}")
      elseif(EXISTS "${arg}")
        string(FIND "${arg}" "${source_dir}/" in_source)
        if(in_source EQUAL 0)
          # A script of ours: does it start the program from the build?
          file(STRINGS "${arg}" uses_program REGEX "src/peraluz([^-_./A-Za-z]|$)")
          if(uses_program)
            list(APPEND lines "program")
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
endif()

list(REMOVE_DUPLICATES lines)
list(APPEND lines "tests ${count}")
list(JOIN lines "\n" text)
file(WRITE "${OUT}" "${text}\n")

# Helpers that keep every area's CMakeLists.txt to a few lines.
#
# Sources are globbed per folder (not recursively), so adding a file needs no
# edit here. Includes are rooted at the repository: #include "desktop/loader/gitRepoLoader.h".

set(VANTOR_ASIO_PCH ${CMAKE_SOURCE_DIR}/cmake/pch/asio.h)
set_property(GLOBAL PROPERTY VANTOR_SANITIZED_TESTS "")

# vantor_add_library(<name> [DIRS d...] [EXCLUDE f...] [PUBLIC l...] [PRIVATE l...] [ASIO_PCH])
# Builds every *.cpp of the current folder (or of the DIRS below it, "." being
# the folder itself) into a static library. Folders that do not exist yet add
# nothing; a library without sources yet is an INTERFACE library with the same links.
function(vantor_add_library name)
  cmake_parse_arguments(ARG "ASIO_PCH" "" "DIRS;EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE folder)
    string(REGEX REPLACE "/$" "" folder "${folder}")
    file(GLOB more CONFIGURE_DEPENDS ${folder}/*.cpp)
    list(APPEND sources ${more})
  endforeach()
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    if(ARG_ASIO_PCH)
      target_precompile_headers(${name} PRIVATE ${VANTOR_ASIO_PCH})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC} ${ARG_PRIVATE})
  endif()
endfunction()

# vantor_add_test_suite(<name> LIBS l... [GMOCK] [ASIO_PCH] [SANITIZE] [TIMEOUT s] [LABELS l...] [ENVIRONMENT k=v...])
# One GoogleTest executable from every *.cpp of the current folder; each test
# case becomes its own CTest test, a process per test; scripts/test also runs
# each program once as a single process, so a test restores whatever it
# changes (environment, working folder, registries). SANITIZE suites also
# build and run in the address-sanitizer pass of scripts/test.
function(vantor_add_test_suite name)
  cmake_parse_arguments(ARG "GMOCK;ASIO_PCH;SANITIZE" "TIMEOUT" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  if(ARG_GMOCK)
    set(main GTest::gmock_main)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vantor_test_support ${main})
  if(ARG_ASIO_PCH)
    target_precompile_headers(${name} PRIVATE ${VANTOR_ASIO_PCH})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_property(GLOBAL APPEND PROPERTY VANTOR_TEST_SUITES ${name})
  set(labels ${ARG_LABELS})
  if(ARG_SANITIZE)
    list(APPEND labels sanitize)
    set_property(GLOBAL APPEND PROPERTY VANTOR_SANITIZED_TESTS ${name})
  endif()
  set(environment "VANTOR_ASSETS_DIR=${VANTOR_ASSETS_DIR}" ${ARG_ENVIRONMENT})
  # Lists inside PROPERTIES must keep their separators escaped to survive discovery.
  string(REPLACE ";" "\\;" environment "${environment}")
  set(properties TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}")
  if(labels)
    string(REPLACE ";" "\\;" labels "${labels}")
    list(APPEND properties LABELS "${labels}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    PROPERTIES ${properties})
endfunction()

# vantor_add_benchmarks(LIBS l...): one Google Benchmark program per *.cpp of
# the current folder, named bench_<file>. Built with the project, never run by CI.
function(vantor_add_benchmarks)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    add_executable(bench_${stem} ${source})
    target_link_libraries(bench_${stem} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  endforeach()
endfunction()

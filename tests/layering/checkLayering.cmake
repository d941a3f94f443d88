# Checks the include edges that keep the library graph one-way; run by CTest as
#   cmake -DROOT=<source folder> -P checkLayering.cmake
# Each rule names the files it covers and the include prefixes they may use.
# A prefix that starts with '!' is refused even where a wider prefix allows it.

set(failures "")

function(check_rule rule_name)
  cmake_parse_arguments(ARG "" "" "FILES;EXCLUDE;ALLOW" ${ARGN})
  set(files "")
  foreach(pattern IN LISTS ARG_FILES)
    file(GLOB_RECURSE more RELATIVE ${ROOT} ${ROOT}/${pattern})
    list(APPEND files ${more})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "${pattern}")
  endforeach()
  set(allowed "")
  set(refused "")
  foreach(prefix IN LISTS ARG_ALLOW)
    if(prefix MATCHES "^!(.*)")
      list(APPEND refused ${CMAKE_MATCH_1})
    else()
      list(APPEND allowed ${prefix})
    endif()
  endforeach()
  foreach(file IN LISTS files)
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" included "${line}")
      set(ok FALSE)
      foreach(prefix IN LISTS allowed)
        string(FIND "${included}" "${prefix}" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
      foreach(prefix IN LISTS refused)
        string(FIND "${included}" "${prefix}" at)
        if(at EQUAL 0)
          set(ok FALSE)
        endif()
      endforeach()
      if(NOT ok)
        list(APPEND failures "${rule_name}: ${file} includes \"${included}\"")
      endif()
    endforeach()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

set(sources *.h *.cpp)
macro(under folder)
  set(files "")
  foreach(pattern IN LISTS sources)
    list(APPEND files ${folder}/${pattern})
  endforeach()
endmacro()

under(glimra/common)
check_rule("glimra/common includes only itself"
  FILES ${files} ALLOW glimra/common/)

under(glimra)
check_rule("glimra includes no Vantor code"
  FILES ${files} ALLOW glimra/)

# The core's own files only: the backends live in subfolders.
check_rule("the framework core includes no backend"
  FILES glimra/ui/*.h glimra/ui/*.cpp EXCLUDE "^glimra/ui/[^/]+/"
  ALLOW glimra/ "!glimra/ui/offscreen/" "!glimra/ui/sdl/")

under(common)
check_rule("common stays below the foundation"
  FILES ${files} ALLOW common/ glimra/common/)

under(foundation)
check_rule("the foundation stays below the git layers"
  FILES ${files} EXCLUDE "^foundation/ui/"
  ALLOW foundation/ common/ glimra/common/ "!foundation/ui/")

under(foundation/ui)
check_rule("the foundation's dialogs include neither the pages nor the executable"
  FILES ${files} ALLOW foundation/ common/ glimra/)

under(update)
check_rule("self-update needs no UI"
  FILES ${files} ALLOW update/ common/ glimra/common/)

set(git_layers "")
foreach(folder git loader history commands repoPages probes)
  under(desktop/${folder})
  list(APPEND git_layers ${files})
endforeach()
check_rule("the git layers include no UI and no page"
  FILES ${git_layers} EXCLUDE "^desktop/history/pager/"
  ALLOW desktop/git/ desktop/loader/ desktop/history/ desktop/commands/ desktop/repoPages/ desktop/probes/
        foundation/ common/ glimra/common/ "!desktop/history/pager/" "!foundation/ui/")

if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "include edges against the library graph:\n${report}")
endif()
message(STATUS "the include edges keep the library graph one-way")

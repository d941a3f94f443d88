# Writes OUTPUT with the abbreviated commit hash of SOURCE_DIR, touching the
# file only when the hash changed so that nothing rebuilds needlessly.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse HEAD
                OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE result ERROR_QUIET)
if(NOT result EQUAL 0 OR NOT hash MATCHES "^[0-9a-f]+$")
  set(hash "0000000")
endif()
string(SUBSTRING "${hash}" 0 7 hash)
set(content "#pragma once\n#define VANTOR_GIT_HASH \"${hash}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()

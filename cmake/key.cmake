# The 16-byte key that scrambles program images. Run-time and compiler read it from
# one generated header, so they cannot disagree.
set(QUARN_SCRAMBLE_KEY "5A13C72E914BF06D38A50ED27719BC64" CACHE STRING
    "Program image scrambling key: 32 hexadecimal digits")
string(LENGTH "${QUARN_SCRAMBLE_KEY}" _len)
if(NOT _len EQUAL 32 OR NOT QUARN_SCRAMBLE_KEY MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR "QUARN_SCRAMBLE_KEY must be 32 hexadecimal digits")
endif()
set(_bytes "")
foreach(_i RANGE 0 30 2)
  string(SUBSTRING "${QUARN_SCRAMBLE_KEY}" ${_i} 2 _b)
  string(APPEND _bytes "0x${_b}, ")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/scramble_key.h.in
               ${CMAKE_BINARY_DIR}/generated/scramble_key.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)

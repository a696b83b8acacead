add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)

if(VCX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VCX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT VCX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VCX_SANITIZE must be empty, address or thread")
endif()

# Rebuilds of the three trees and of parallel work trees share compiled objects when ccache
# is there; paths are taken relative to the source tree so work trees hit the same entries.
find_program(VCX_CCACHE ccache)
if(VCX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${VCX_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${VCX_CCACHE})
endif()

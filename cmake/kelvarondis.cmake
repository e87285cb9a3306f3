# Shared settings for the project's own targets.

# Warnings a compiler version is known to get wrong. GCC 12 reports overlapping copies,
# out-of-bounds accesses and over-reads inside inlined std::string and std::vector code
# once it inlines deeply (-O3: Release), on paths that cannot be taken (for -Wrestrict,
# GCC bug 105651), and under the sanitizers "may be used uninitialized" inside std::regex's
# std::function. Clang and other GCC versions keep these warnings.
set(KV_COMPILER_WARNINGS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KV_COMPILER_WARNINGS -Wno-restrict -Wno-array-bounds -Wno-stringop-overread)
  if(KV_SANITIZE)
    list(APPEND KV_COMPILER_WARNINGS -Wno-maybe-uninitialized)
  endif()
endif()

# Source and build paths (in __FILE__ and the debug information) as relative ones, so that
# a built program carries no path of the machine that built it. The build tree's map comes
# last: it is the more specific when the build tree lies inside the sources.
set(KV_PATH_MAPS -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)

# kv_project_target(<target>): the project's warnings (as errors when asked for) and the
# sanitizers when asked for.
function(kv_project_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra ${KV_COMPILER_WARNINGS} ${KV_PATH_MAPS})
  if(KV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KV_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

if(KV_SANITIZE)
  add_link_options(-fsanitize=address,undefined)
endif()

# kv_headers(<target> <folder>...): the headers of a library are those of the folders
# named (source-tree folders such as platform or hosts/sdl), included as
# "<folder>/name.h" by the library and by everything that links it, and nothing else of
# the source tree. Each library gets an include directory of its own in the build tree,
# holding links to its folders only, so a file sees the headers of what its library links
# and no others: a layer crossing is a compile error. (Tests, fuzzers and benchmarks see
# the whole tree.)
function(kv_headers target)
  set(view ${CMAKE_BINARY_DIR}/include/${target})
  foreach(folder ${ARGN})
    get_filename_component(parent ${view}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${view})
  elseif(type MATCHES "LIBRARY$")
    target_include_directories(${target} PUBLIC ${view})
  else()
    target_include_directories(${target} PRIVATE ${view})
  endif()
endfunction()

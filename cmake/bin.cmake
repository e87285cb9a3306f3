# build/bin/ holds every program under the name it is installed under, as a link to where
# its own folder builds it (build/reader/kelvarondis9, build/tools/kelvarondis-tool ...),
# so that one folder on PATH, or one prefix in a command, reaches them all. A program run
# through the link finds its data as when run from its own folder: it follows the link to
# its executable.
set(KV_PROGRAM_TARGETS kelvarondis9 kelvarondis8 kelvarondis kelvarondis-intro kelvarondis-tool)
set(KV_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
file(MAKE_DIRECTORY ${KV_BIN_DIR})
set(links)
set(commands)
foreach(program ${KV_PROGRAM_TARGETS})
  list(APPEND links ${KV_BIN_DIR}/${program})
  list(APPEND commands COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${program}> ${KV_BIN_DIR}/${program})
endforeach()
add_custom_target(kv_bin ALL ${commands} BYPRODUCTS ${links} VERBATIM)
add_dependencies(kv_bin ${KV_PROGRAM_TARGETS})

# The sample pictures (issue IX) and the intro's picture and music (both issues).
set(KV_PICTURE_FILES)
foreach(n 1 2 3 4 5 6 7 8)
  list(APPEND KV_PICTURE_FILES ${CMAKE_BINARY_DIR}/issue-ix/GFX/GFX${n}.PCX)
endforeach()
list(APPEND KV_PICTURE_FILES
  ${CMAKE_BINARY_DIR}/issue-ix/ZELMORI.PCX ${CMAKE_BINARY_DIR}/issue-ix/ZELMORI.MOD
  ${CMAKE_BINARY_DIR}/issue-viii/ZELMORI.PCX ${CMAKE_BINARY_DIR}/issue-viii/ZELMORI.MOD)
add_custom_command(
  OUTPUT ${KV_PICTURE_FILES}
  COMMAND kv_gen_samples ${CMAKE_BINARY_DIR}/issue-ix ${CMAKE_BINARY_DIR}/issue-viii
  DEPENDS kv_gen_samples
  COMMENT "Painting the sample pictures and composing the intro's music"
  VERBATIM)
add_custom_target(kv_sample_pictures DEPENDS ${KV_PICTURE_FILES})
add_dependencies(kv_sample_issues kv_sample_pictures)

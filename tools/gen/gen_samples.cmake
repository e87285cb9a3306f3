# The sample issue's pictures and the intro's music: kv_gen_samples paints and composes
# them at build time (data/pictures.cmake runs it).
add_executable(kv_gen_samples
  ${CMAKE_CURRENT_LIST_DIR}/samples/canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samples/gen_samples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samples/music.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samples/pictures.cpp)
kv_headers(kv_gen_samples tools/gen)
# The PCX encoder of pictures/ writes the pictures.
target_link_libraries(kv_gen_samples PRIVATE kv_pictures)
kv_project_target(kv_gen_samples)

# The sample issue's pictures and the intro's music: kv_gen_samples paints and composes
# them at build time (data/pictures.cmake runs it).
add_executable(kv_gen_samples
  ${CMAKE_CURRENT_LIST_DIR}/samples/canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samples/gen_samples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samples/music.cpp
  ${CMAKE_CURRENT_LIST_DIR}/samples/pictures.cpp
  # The PCX encoder of pictures/, compiled in rather than linked: the generator runs at
  # build time and needs nothing else of the picture library.
  ${CMAKE_SOURCE_DIR}/pictures/pcx_encoder.cpp)
target_include_directories(kv_gen_samples PRIVATE ${CMAKE_SOURCE_DIR})
kv_project_target(kv_gen_samples)

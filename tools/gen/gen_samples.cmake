# The sample issue's pictures and the intro's music: kv_gen_samples paints and composes
# them at build time (data/pictures.cmake runs it).
file(GLOB KV_GEN_SAMPLES_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/samples/*.cpp)
add_executable(kv_gen_samples ${KV_GEN_SAMPLES_SOURCES})
target_include_directories(kv_gen_samples PRIVATE ${CMAKE_SOURCE_DIR})
kv_project_target(kv_gen_samples)

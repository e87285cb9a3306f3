# Shared settings for the project's own targets.

# kv_project_target(<target>): warnings as errors and the sanitizers when asked for.
function(kv_project_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(KV_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

if(KV_SANITIZE)
  add_link_options(-fsanitize=address,undefined)
endif()

# The repository root, for generated sources and sample data.
set(KV_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# kv_nonempty(<var>): a library needs at least one source while its folder is still empty.
macro(kv_nonempty var)
  if(NOT ${var})
    set(${var} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
endmacro()

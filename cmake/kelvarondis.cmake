# Shared settings for the project's own targets.

# kv_project_target(<target>): the project's warnings (as errors when asked for) and the
# sanitizers when asked for.
function(kv_project_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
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

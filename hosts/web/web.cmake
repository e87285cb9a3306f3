# The browser build, included by the top-level CMakeLists.txt under emcmake. The system's
# modules and the platform are the native build's folders; only the host differs.
#   KV_NATIVE_BUILD  a native build tree (its generated fonts are compiled in)
#   KV_WEB_XMP       libxmp built for the browser (include/, lib/libxmp.a)
foreach(v KV_NATIVE_BUILD KV_WEB_XMP)
  if(NOT ${v})
    message(FATAL_ERROR "the web build needs -D${v}=...: use scripts/build-web.sh")
  endif()
endforeach()
set(KV_GENERATED_FONTS ${KV_NATIVE_BUILD}/generated/fonts.cpp CACHE INTERNAL "The generated font source")
if(NOT EXISTS ${KV_GENERATED_FONTS})
  message(FATAL_ERROR "${KV_GENERATED_FONTS} is missing: build the native tree first")
endif()
add_library(PkgConfig::XMP STATIC IMPORTED)
set_target_properties(PkgConfig::XMP PROPERTIES IMPORTED_LOCATION ${KV_WEB_XMP}/lib/libxmp.a
  INTERFACE_INCLUDE_DIRECTORIES ${KV_WEB_XMP}/include)

add_subdirectory(platform)
# xmp.h includes emscripten.h inside its extern "C" block, where the C++ templates of
# em_asm.h cannot be: including it first leaves that include empty.
target_compile_options(kv_platform PRIVATE -include emscripten.h)
add_subdirectory(hosts/web)
add_library(kv_system STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(kv_system PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kv_system PUBLIC kv_platform)
kv_project_target(kv_system)
add_subdirectory(issues)
add_subdirectory(screen)
add_subdirectory(articles)
add_subdirectory(pictures)
add_subdirectory(reader)
add_subdirectory(intro)

# The browser build, included by the top-level CMakeLists.txt under emcmake. The system's
# modules and the platform are the native build's folders; only the host differs, and the
# libraries come built for the browser from Debian's source packages.
#   KV_NATIVE_BUILD  a native build tree (its generated fonts are compiled in)
#   KV_WEB_LIBS      libxmp and zlib built for the browser (include/, lib/)
foreach(v KV_NATIVE_BUILD KV_WEB_LIBS)
  if(NOT ${v})
    message(FATAL_ERROR "the web build needs -D${v}=...: use scripts/build-web.sh")
  endif()
endforeach()
set(KV_GENERATED_FONTS ${KV_NATIVE_BUILD}/generated/fonts.cpp CACHE INTERNAL "The generated font source")
if(NOT EXISTS ${KV_GENERATED_FONTS})
  message(FATAL_ERROR "${KV_GENERATED_FONTS} is missing: build the native tree first")
endif()
foreach(lib XMP:libxmp ZLIB:libz)
  string(REPLACE ":" ";" parts ${lib})
  list(GET parts 0 name)
  list(GET parts 1 file)
  add_library(PkgConfig::${name} STATIC IMPORTED)
  set_target_properties(PkgConfig::${name} PROPERTIES IMPORTED_LOCATION ${KV_WEB_LIBS}/lib/${file}.a
    INTERFACE_INCLUDE_DIRECTORIES ${KV_WEB_LIBS}/include)
endforeach()

macro(kv_web_platform)
  # xmp.h includes emscripten.h inside its extern "C" block, where the C++ templates of
  # em_asm.h cannot be: including it first leaves that include empty.
  target_compile_options(kv_platform PRIVATE -include emscripten.h)
endmacro()

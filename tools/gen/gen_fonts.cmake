# The built-in fonts: gen_fonts (a host program) turns Debian's unifont and console-setup
# font data into platform's kFont8x16 and kFont8x8.
set(KV_UNIFONT_HEX /usr/share/unifont/unifont.hex)
# Lat2-VGA8 has the IBM PC ROM's 8x8 design (Uni2-VGA8 does not).
set(KV_VGA8_PSF /usr/share/consolefonts/Lat2-VGA8.psf.gz)
foreach(f ${KV_UNIFONT_HEX} ${KV_VGA8_PSF})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: install the unifont and console-setup-linux packages")
  endif()
endforeach()

add_executable(kv_gen_fonts ${CMAKE_CURRENT_LIST_DIR}/fonts/gen_fonts.cpp ${CMAKE_SOURCE_DIR}/platform/cwi2.cpp)
# It compiles the CWI-2 table itself: the platform library includes what it generates.
kv_headers(kv_gen_fonts tools/gen platform)
target_link_libraries(kv_gen_fonts PRIVATE PkgConfig::ZLIB)
kv_project_target(kv_gen_fonts)

set(KV_FONTS_CPP ${CMAKE_BINARY_DIR}/generated/fonts.cpp)
add_custom_command(
  OUTPUT ${KV_FONTS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND kv_gen_fonts ${KV_UNIFONT_HEX} ${KV_VGA8_PSF} ${KV_FONTS_CPP}
  DEPENDS kv_gen_fonts ${KV_UNIFONT_HEX} ${KV_VGA8_PSF}
  COMMENT "Generating the built-in fonts"
  VERBATIM)
add_custom_target(kv_fonts DEPENDS ${KV_FONTS_CPP})

# kv_platform (added after this folder) compiles the file; a custom command's rule belongs
# to its own folder, so the library depends on kv_fonts once the whole tree is read.
set(KV_GENERATED_FONTS ${KV_FONTS_CPP} CACHE INTERNAL "The generated font source")
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL add_dependencies kv_platform kv_fonts)

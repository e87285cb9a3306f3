# What `cmake --install` puts beside the four programs (each program's own CMakeLists
# installs it into bin/): the sample issues, a man page for each program (the readers' and
# the intro's made at build time, with the option table's list), and the desktop entries
# of the readers and the intro with their icon.
#
# An installed program that finds no issue in the current directory reads the installed
# sample issue: the launcher looks for <sample's name> in the data folder at
# KV_DATA_FROM_BIN (../share/kelvarondis) from its own executable's folder.

# The sample issues as the build made them, without a settings file somebody saved there.
install(DIRECTORY ${CMAKE_BINARY_DIR}/issue-ix ${CMAKE_BINARY_DIR}/issue-viii
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvarondis
  REGEX "/[Rr][Oo][Dd][Oo]9\\.[Cc][Ff][Gg]$" EXCLUDE
  REGEX "/[Rr][Aa][Dd][Oo]8\\.[Cc][Ff][Gg]$" EXCLUDE)

install(FILES
  ${CMAKE_BINARY_DIR}/man/kelvarondis9.1
  ${CMAKE_BINARY_DIR}/man/kelvarondis8.1
  ${CMAKE_BINARY_DIR}/man/kelvarondis.1
  ${CMAKE_BINARY_DIR}/man/kelvarondis-intro.1
  ${CMAKE_SOURCE_DIR}/man/kelvarondis-tool.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/kelvarondis9.desktop ${CMAKE_SOURCE_DIR}/packaging/kelvarondis8.desktop
  ${CMAKE_SOURCE_DIR}/packaging/kelvarondis-intro.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kelvarondis.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The reader for the browser, when scripts/build-web.sh has made it: `kelvarondis-tool web`
# of the installed tool takes it from share/kelvarondis/web.
set(KV_WEB_READER_DIR ${CMAKE_SOURCE_DIR}/build-web/reader CACHE PATH "The browser build's reader (scripts/build-web.sh)")
install(DIRECTORY ${KV_WEB_READER_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvarondis/web OPTIONAL)

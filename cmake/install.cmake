# Installation and the Debian package.
#
#   bin/persprog, bin/boxsim, bin/devsim, bin/msgc
#   lib/kaltune/kaltune, lib/kaltune/KALTUNE.MSG   kaltune reads its texts
#   bin/kaltune -> ../lib/kaltune/kaltune          from beside its executable
#   share/man/man1/*.1
#   share/doc/radioprog/README.md
#
# `cmake --install build [--prefix DIR]` installs them; `cpack -G DEB` in the
# build directory makes the package of the same files.
include(GNUInstallDirs)

set(RADIOPROG_KALTUNE_DIR lib/kaltune)

install(TARGETS persprog boxsim devsim msgc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kaltune RUNTIME DESTINATION ${RADIOPROG_KALTUNE_DIR})
install(FILES ${CMAKE_BINARY_DIR}/bin/KALTUNE.MSG DESTINATION ${RADIOPROG_KALTUNE_DIR})

# The link is made in the build tree and installed as a link, so the
# package carries it too.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-links)
file(CREATE_LINK ../${RADIOPROG_KALTUNE_DIR}/kaltune ${CMAKE_BINARY_DIR}/install-links/kaltune SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install-links/kaltune DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB radioprog_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
install(FILES ${radioprog_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME radioprog)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "radioprog maintainers <radioprog@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Serial programmers for two-way radio personalities")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Serial programmers for two-way radio personalities\nKeyboard-driven 80 x 25 terminal programs with which a radio workshop sets up\nthe personality of two-way radios over a serial port: persprog (a radio's\n128-byte EEPROM through a programming box) and kaltune (a radio data image\nthrough a programming device), with the simulators boxsim and devsim and\nthe message compiler msgc.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The libraries the executables really link (ncursesw, the C++ run-time),
# as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

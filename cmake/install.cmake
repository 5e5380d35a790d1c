# Installation and the Debian package.
#
#   bin/persprog, bin/boxsim, bin/devsim, bin/msgc
#   lib/kaltune/kaltune, lib/kaltune/KALTUNE.MSG   kaltune reads its texts
#   bin/kaltune -> ../lib/kaltune/kaltune          from beside its executable
#   share/man/man1/*.1.gz
#   share/doc/radioprog/README.md, copyright, changelog.gz
#
# `cmake --install build [--prefix DIR]` installs them; `cpack -G DEB` in the
# build directory makes the package of the same files (scripts/check-deb
# builds it as Debian builds packages, with its hardening flags, and runs
# lintian on it).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install-windows.cmake)
  return()
endif()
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

# Manual pages and the changelog are installed compressed (gzip -9n: no
# name or time stamp inside, so a rebuild gives the same bytes), as Debian
# policy asks.
find_program(RADIOPROG_GZIP gzip REQUIRED)
file(GLOB radioprog_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
set(radioprog_COMPRESSED)
function(radioprog_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${RADIOPROG_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}")
  set(radioprog_COMPRESSED ${radioprog_COMPRESSED} ${output} PARENT_SCOPE)
endfunction()
foreach(page ${radioprog_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  radioprog_gzip(${page} ${CMAKE_BINARY_DIR}/man/${name}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
radioprog_gzip(${CMAKE_SOURCE_DIR}/cmake/debian/changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man ${CMAKE_BINARY_DIR}/doc)
add_custom_target(radioprog_compressed_docs ALL DEPENDS ${radioprog_COMPRESSED})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/debian/copyright
              ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The executables keep no .comment section (the compilers' names and
# versions): nothing reads it at run time. After the strip a package build
# asks for, so the section goes in every install.
find_program(RADIOPROG_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
if(RADIOPROG_OBJCOPY)
  foreach(installed ${CMAKE_INSTALL_BINDIR}/persprog ${CMAKE_INSTALL_BINDIR}/boxsim ${CMAKE_INSTALL_BINDIR}/devsim
                    ${CMAKE_INSTALL_BINDIR}/msgc ${RADIOPROG_KALTUNE_DIR}/kaltune)
    install(CODE "execute_process(COMMAND \"${RADIOPROG_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installed}\" RESULT_VARIABLE failed)
                  if(failed)
                    message(FATAL_ERROR \"objcopy could not remove .comment from ${installed}\")
                  endif()")
  endforeach()
endif()

# A new version needs its changelog entry first.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog radioprog_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT radioprog_CHANGELOG_TOP MATCHES "^radioprog \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins with '${radioprog_CHANGELOG_TOP}', not version ${PROJECT_VERSION}")
endif()

set(CPACK_PACKAGE_NAME radioprog)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The project's address; the same in the changelog and the copyright file.
set(CPACK_PACKAGE_CONTACT "radioprog maintainers <maintainers@radioprog.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Serial programmers for two-way radio personalities")
# The synopsis is the summary above; this is the long description only.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Keyboard-driven 80 x 25 terminal programs with which a radio workshop sets up\nthe personality of two-way radios over a serial port: persprog (a radio's\n128-byte EEPROM through a programming box) and kaltune (a radio data image\nthrough a programming device), with the simulators boxsim and devsim and\nthe message compiler msgc.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The libraries the executables really link (ncursesw, the C++ run-time),
# as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

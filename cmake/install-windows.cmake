# The Windows zip: one folder that runs from wherever it is unpacked.
#
#   persprog.exe, kaltune.exe, KALTUNE.MSG   kaltune reads its texts from beside itself
#   msgc.exe, boxsim.exe, devsim.exe   the message compiler and the simulators (on a COM port)
#   README.txt, persprog.txt, kaltune.txt, ...   the README and the manual pages as text
#
# `cpack -G ZIP` in the build directory makes radioprog-VERSION-win64.zip.
install(TARGETS persprog kaltune msgc boxsim devsim RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/bin/KALTUNE.MSG DESTINATION .)

# Text files with the line ends a Windows editor expects.
find_program(RADIOPROG_GROFF groff)
set(radioprog_MAN_PAGES ${CMAKE_SOURCE_DIR}/docs/man/persprog.1 ${CMAKE_SOURCE_DIR}/docs/man/kaltune.1
    ${CMAKE_SOURCE_DIR}/docs/man/msgc.1 ${CMAKE_SOURCE_DIR}/docs/man/boxsim.1 ${CMAKE_SOURCE_DIR}/docs/man/devsim.1)
set(radioprog_TEXT_DOCS)
set(radioprog_DOC_DIR ${CMAKE_BINARY_DIR}/doc-text)
file(MAKE_DIRECTORY ${radioprog_DOC_DIR})
add_custom_command(OUTPUT ${radioprog_DOC_DIR}/README.txt
  COMMAND sed -e "s/$/\\r/" ${CMAKE_SOURCE_DIR}/README.md > ${radioprog_DOC_DIR}/README.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md VERBATIM)
list(APPEND radioprog_TEXT_DOCS ${radioprog_DOC_DIR}/README.txt)
if(RADIOPROG_GROFF)
  foreach(page ${radioprog_MAN_PAGES})
    get_filename_component(name ${page} NAME_WE)
    add_custom_command(OUTPUT ${radioprog_DOC_DIR}/${name}.txt
      COMMAND sh -c "${RADIOPROG_GROFF} -man -Tascii -P-cbou '${page}' | sed -e 's/$/\\r/' > '${radioprog_DOC_DIR}/${name}.txt'"
      DEPENDS ${page} VERBATIM)
    list(APPEND radioprog_TEXT_DOCS ${radioprog_DOC_DIR}/${name}.txt)
  endforeach()
endif()
add_custom_target(radioprog_text_docs ALL DEPENDS ${radioprog_TEXT_DOCS})
install(FILES ${radioprog_TEXT_DOCS} DESTINATION .)

set(CPACK_PACKAGE_NAME radioprog)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

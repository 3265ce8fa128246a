# Installing and packaging. `cmake --install` puts the programs in bin, the window part
# that they load in lib/ARCH/selfsim (SELFSIM_PART_DIR), the manual pages in English and
# in Russian, gzipped as Debian keeps them, in share/man/man1 and man7 and in
# share/man/ru/man1 and man7, and the licence and the changelog in share/doc/selfsim;
# `cpack` in the build folder makes a .deb of that tree for /usr.
include(GNUInstallDirs)
install(TARGETS gencurve sqcurve triangle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS window LIBRARY DESTINATION ${SELFSIM_PART_DIR})
# Stripped as Debian strips its packages: beyond the symbols, the compilers' notes
# (.comment, .note), which nothing reads at run time.
foreach(file ${CMAKE_INSTALL_BINDIR}/gencurve ${CMAKE_INSTALL_BINDIR}/sqcurve ${CMAKE_INSTALL_BINDIR}/triangle
    ${SELFSIM_PART_DIR}/window.so)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endforeach()

# The project's address names no host: nobody takes its mail yet.
set(SELFSIM_MAINTAINER "selfsim maintainers <selfsim@selfsim.invalid>"
  CACHE STRING "the Maintainer of the .deb and the signature of its changelog")

# A file gzipped into `gz`, as Debian compresses documentation: -9, and -n leaves out the
# name and time, so that the same text gives the same bytes.
function(gzipped file gz)
  add_custom_command(OUTPUT ${gz} COMMAND gzip -9 -n -c ${file} > ${gz} DEPENDS ${file} VERBATIM)
endfunction()

# The manual pages, in English in man/ and in Russian in man/ru: each program's in section
# 1, what the three share in selfsim(7). Each names the version in its .TH line, so that a
# page read from the source tree shows it too: scripts/version_pages writes it there from
# project(), and a page that names another stops the build here.
string(REPLACE "." "\\." version_pattern ${PROJECT_VERSION})
set(documents)
foreach(folder "" /ru)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man${folder})
  foreach(page gencurve.1 sqcurve.1 triangle.1 selfsim.7)
    set(source ${CMAKE_SOURCE_DIR}/man${folder}/${page})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} heading REGEX "^\\.TH " LIMIT_COUNT 1)
    if(NOT heading MATCHES "\"selfsim ${version_pattern}\"")
      message(FATAL_ERROR "man${folder}/${page} does not name version ${PROJECT_VERSION} in its .TH line; "
        "scripts/version_pages writes it")
    endif()
    string(REGEX MATCH "[0-9]+$" section ${page})
    set(gz ${CMAKE_BINARY_DIR}/man${folder}/${page}.gz)
    gzipped(${source} ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}${folder}/man${section})
    list(APPEND documents ${gz})
  endforeach()
endforeach()

# LICENSE in Debian's machine-readable copyright format: its copyright line, and its
# terms as the text of the License field, a blank line written " .". Expat is Debian's
# name for this MIT licence.
set(doc ${CMAKE_BINARY_DIR}/doc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)" _ "${licence}")
set(holder ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(CONFIGURE OUTPUT ${doc}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${holder}
License: Expat
 ${terms}
")

# NEWS.md as the Debian changelog; its newest release takes the version from project().
add_custom_command(OUTPUT ${doc}/changelog
  COMMAND ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.sh ${CMAKE_SOURCE_DIR}/NEWS.md
    ${PROJECT_VERSION} ${SELFSIM_MAINTAINER} > ${doc}/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/NEWS.md ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.sh VERBATIM)
gzipped(${doc}/changelog ${doc}/changelog.gz)
install(FILES ${doc}/copyright ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian says of the package and is known not to hold, with the reason: in the
# package alone, which installs what cmake --install does and this.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/lintian/selfsim DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  COMPONENT package_only EXCLUDE_FROM_ALL)
add_custom_target(documents ALL DEPENDS ${documents} ${doc}/changelog.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT ${SELFSIM_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION "Three programs that ask a few questions in Russian on the terminal,
then draw a self-similar figure with straight lines: gencurve a generator
curve on a segment or a regular polygon, sqcurve a closed square-bump curve,
triangle the Sierpinski triangle. The figure is shown in a window or in the
terminal, or saved as PNG or SVG.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The architecture is the one built for: dpkg's own, or arm64 from the cross toolchain.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
set(CPACK_STRIP_FILES ON)
# Depends: the packages of the libraries the programs link; Recommends: those that the
# window part alone links, SDL2's, loaded only when a window is tried, so that a server
# without a display takes the programs without them. cmake/package_relations.cmake asks
# dpkg-shlibdeps when cpack runs, of the programs and the part in the build folder.
set(CPACK_SELFSIM_PROGRAMS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/gencurve ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sqcurve
  ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/triangle)
set(CPACK_SELFSIM_WINDOW_PART ${CMAKE_BINARY_DIR}/${SELFSIM_PART_DIR}/window.so)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package_relations.cmake)
set(CPACK_INSTALL_CMAKE_PROJECTS ${CMAKE_BINARY_DIR} ${PROJECT_NAME} ALL / ${CMAKE_BINARY_DIR} ${PROJECT_NAME} package_only /)
include(CPack)

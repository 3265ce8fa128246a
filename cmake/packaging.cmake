# Installing and packaging. `cmake --install` puts the programs in bin and their manual
# pages, gzipped as Debian keeps them, in share/man/man1; `cpack` in the build folder
# makes a .deb of that tree for /usr.
include(GNUInstallDirs)
install(TARGETS gencurve sqcurve triangle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
foreach(program gencurve sqcurve triangle)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  # -n leaves out the name and time, so the same page gives the same bytes.
  add_custom_command(OUTPUT ${page}
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/man/${program}.1 > ${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${program}.1 VERBATIM)
  list(APPEND manual_pages ${page})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(SELFSIM_MAINTAINER "Seed 81b714d6 maintainers <maintainers@users.noreply.c-seed-81b714d6.example>"
  CACHE STRING "the Maintainer of the .deb")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT ${SELFSIM_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION "Three programs that ask a few questions in Russian on the terminal, then draw a
self-similar figure with straight lines: gencurve a generator curve on a segment or
a regular polygon, sqcurve a closed square-bump curve, triangle the Sierpinski
triangle. The figure is shown in a window or in the terminal, or saved as PNG or SVG.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The runtime dependencies come from what the programs link, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

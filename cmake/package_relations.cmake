# Read by cpack before it packs: the .deb's Depends and Recommends from the libraries that
# the programs and the window part link (dpkg-shlibdeps, which names the packages holding
# them and warns of the part's calls into the programs, no library's). SDL2's package is
# recommended alone: only the window part links it, loaded when a window is tried. The
# part's other libraries, the C++ run-time's, are on every system that has apt.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(work ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/relations)
  file(MAKE_DIRECTORY ${work}/debian)
  file(WRITE ${work}/debian/control "")
  execute_process(COMMAND dpkg-shlibdeps --ignore-missing-info -O ${CPACK_SELFSIM_PROGRAMS}
      -dRecommends ${CPACK_SELFSIM_WINDOW_PART}
    WORKING_DIRECTORY ${work} OUTPUT_VARIABLE relations ERROR_VARIABLE warnings RESULT_VARIABLE status)
  file(REMOVE_RECURSE ${work})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${warnings}")
  endif()
  string(REGEX MATCH "shlibs:Depends=([^\n]*)" _ "${relations}")
  string(REPLACE ", " ";" depends "${CMAKE_MATCH_1}")
  string(REGEX MATCH "shlibs:Recommends=([^\n]*)" _ "${relations}")
  string(REPLACE ", " ";" recommends "${CMAKE_MATCH_1}")
  set(sdl2 ${recommends})
  list(FILTER sdl2 INCLUDE REGEX "^libsdl2")
  list(FILTER recommends EXCLUDE REGEX "^libsdl2")
  list(APPEND depends ${recommends})
  list(SORT depends)
  list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  list(JOIN sdl2 ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
endif()

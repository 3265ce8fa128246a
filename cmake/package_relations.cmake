# Read by cpack before it packs: the .deb's Depends and Recommends from the libraries that
# the programs and the window part link (dpkg-shlibdeps, which names the packages holding
# them and warns of the part's calls into the programs, no library's). SDL2's package is
# recommended alone: only the window part links it, loaded when a window is tried. The
# part's other libraries, the C++ run-time's, are on every system that has apt.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(work ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/relations)
  file(MAKE_DIRECTORY ${work}/debian)
  file(WRITE ${work}/debian/control "")
  # The relations of `files` less the packages `excluded`, as a list.
  function(relations files excluded result)
    list(TRANSFORM excluded PREPEND -x)
    execute_process(COMMAND dpkg-shlibdeps --ignore-missing-info -O ${excluded} ${files}
      WORKING_DIRECTORY ${work} OUTPUT_VARIABLE found ERROR_VARIABLE warnings RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-shlibdeps failed: ${warnings}")
    endif()
    string(REGEX MATCH "shlibs:Depends=([^\n]*)" _ "${found}")
    string(REPLACE ", " ";" found "${CMAKE_MATCH_1}")
    set(${result} ${found} PARENT_SCOPE)
  endfunction()
  relations(${CPACK_SELFSIM_WINDOW_PART} "" recommends)
  list(FILTER recommends INCLUDE REGEX "^libsdl2")
  set(sdl2 ${recommends})
  list(TRANSFORM sdl2 REPLACE " .*" "")
  relations("${CPACK_SELFSIM_PROGRAMS};${CPACK_SELFSIM_WINDOW_PART}" "${sdl2}" depends)
  file(REMOVE_RECURSE ${work})
  list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  list(JOIN recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
endif()

# cmake -DPAGE=index.html -DSCRIPTS="gallery.js;page.js" -DPROGRAMS="a.js;b.js" -DOUTPUT=out.html -P make_page.cmake
# The page with its programs and its scripts inside: each program's factory kept under its
# name in `programs`, each in a function of its own, so that none sees another's globals;
# the page's scripts one after another in one strict script.
file(READ ${PAGE} page)
set(programs "<script>\nconst programs = {};\n</script>\n")
foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME_WE)
  file(READ ${program} code)
  string(FIND "${code}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${program} holds </script and cannot be put inside the page")
  endif()
  string(APPEND programs "<script>\nprograms.${name} = (function () {\n${code}\nreturn Module;\n})();\n</script>\n")
endforeach()
set(script "")
foreach(part ${SCRIPTS})
  file(READ ${part} code)
  string(APPEND script "${code}")
endforeach()
string(REPLACE "<!-- the programs -->\n" "${programs}" page "${page}")
string(REPLACE "<!-- the page's script -->\n" "<script>\n'use strict';\n${script}</script>\n" page "${page}")
file(WRITE ${OUTPUT} "${page}")

# cmake -DOUTPUT=main.jsbundle -DSOURCES="a.js;b.js" -P Bundle.cmake
# Joins the UI sources, in the order given, into one classic script with a scope of its own.
set(bundle "(function () {\n'use strict';\n")
foreach(source IN LISTS SOURCES)
  file(READ ${source} text)
  get_filename_component(name ${source} NAME)
  string(APPEND bundle "// ${name}\n${text}")
endforeach()
string(APPEND bundle "})();\n")
file(WRITE ${OUTPUT} "${bundle}")

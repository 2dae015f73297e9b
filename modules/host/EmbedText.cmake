# cmake -DINPUT=file.js -DOUTPUT=header.h -DNAME=kSymbol -P EmbedText.cmake
# Turns a text file into a header holding it as one raw string literal.
file(READ ${INPUT} text)
file(WRITE ${OUTPUT} "#pragma once\ninline constexpr const char* ${NAME} = R\"corvanto_js(${text})corvanto_js\";\n")

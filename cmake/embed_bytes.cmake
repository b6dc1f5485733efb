# cmake -DIN=FILE -DOUT=FILE.cpp -DNAME=kName -P embed_bytes.cmake: the bytes
# of IN as `br::NAME` (const uint8_t[]) and `br::NAME`Size in a C++ source.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Lines of 32 bytes.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.new "// Written by the build from ${IN}.\n#include <cstddef>\n#include <cstdint>\n"
  "namespace br {\nextern const uint8_t ${NAME}[];\nextern const size_t ${NAME}Size;\n"
  "alignas(8) const uint8_t ${NAME}[] = {\n${bytes}\n};\nconst size_t ${NAME}Size = ${size};\n}\n")
file(RENAME ${OUT}.new ${OUT})

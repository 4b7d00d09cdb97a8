// JUCE includes <jpeglib.h> inside its own namespace and then names
// jpeglibNamespace::boolean. Under MinGW the Windows headers (rpcndr.h) have
// already declared a global `boolean`, so libjpeg's jmorecfg.h skips its own and
// the name is missing from that namespace: declare it there, as the same type.
#include_next <jpeglib.h>

typedef unsigned char boolean;

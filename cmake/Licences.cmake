# The licence texts that ship with the packages, made at configure time from
# the copyright files of the Debian packages whose code is built in and from
# packaging/licences, into ${CMAKE_BINARY_DIR}/licences.
#   VORLANE_LICENCES          the Linux package's copyright file: Vorlane's,
#                             with JUCE's inside (JUCE is compiled in; the
#                             libraries are linked from Debian packages, which
#                             carry their own)
#   VORLANE_WINDOWS_LICENCES  with a Windows cross build (VORLANE_WINDOWS_BUILD),
#                             which links every library statically: one file per
#                             library, Vorlane's overview and the GPL and LGPL texts
set(vorlane_licence_dir ${CMAKE_BINARY_DIR}/licences)

function(vorlane_debian_copyright out package)
    set(file /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "${file} is missing: install ${package} (scripts/setup and scripts/build-windows do)")
    endif()
    set(${out} ${file} PARENT_SCOPE)
endfunction()

# JUCE's copyright file as continuation lines of the header's comment.
vorlane_debian_copyright(juce_copyright juce-modules-source)
file(READ ${juce_copyright} VORLANE_JUCE_COPYRIGHT)
string(STRIP "${VORLANE_JUCE_COPYRIGHT}" VORLANE_JUCE_COPYRIGHT)
string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" VORLANE_JUCE_COPYRIGHT "${VORLANE_JUCE_COPYRIGHT}")
string(REPLACE "\n" "\n " VORLANE_JUCE_COPYRIGHT " ${VORLANE_JUCE_COPYRIGHT}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/copyright.in ${vorlane_licence_dir}/copyright @ONLY)
set(VORLANE_LICENCES ${vorlane_licence_dir}/copyright)

if(VORLANE_WINDOWS_BUILD)
    set(dir ${vorlane_licence_dir}/windows)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/licences/Vorlane.txt.in ${dir}/Vorlane.txt @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/licences/musl.txt ${dir}/musl.txt COPYONLY)
    set(VORLANE_WINDOWS_LICENCES ${dir}/Vorlane.txt ${dir}/musl.txt)
    foreach(entry IN ITEMS "JUCE|juce-modules-source" "FFTW|libfftw3-dev" "libsoxr|libsoxr-dev"
                           "libFLAC|libflac-dev" "libogg|libogg-dev" "libvorbis|libvorbis-dev" "libpng|libpng-dev"
                           "libjpeg-turbo|libjpeg62-turbo-dev" "zlib|libz-mingw-w64-dev"
                           "MinGW-w64-runtime|mingw-w64-x86-64-dev")
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 name)
        list(GET entry 1 package)
        vorlane_debian_copyright(copyright ${package})
        configure_file(${copyright} ${dir}/${name}.txt COPYONLY)
        list(APPEND VORLANE_WINDOWS_LICENCES ${dir}/${name}.txt)
    endforeach()
    foreach(name IN ITEMS GPL-2 GPL-3 LGPL-2.1)
        configure_file(/usr/share/common-licenses/${name} ${dir}/${name}.txt COPYONLY)
        list(APPEND VORLANE_WINDOWS_LICENCES ${dir}/${name}.txt)
    endforeach()
endif()

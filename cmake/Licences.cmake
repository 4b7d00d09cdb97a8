# The licence texts that ship with the products, made at configure time from
# the copyright files of the Debian packages whose code is built in and from
# packaging/licences, into ${CMAKE_BINARY_DIR}/licences (VORLANE_LICENCES lists
# them). Windows links every library statically: one file per library plus the
# GPL and LGPL texts. The Linux products link Debian's libraries, which carry
# their own, and compile JUCE in: one Debian copyright file with JUCE's inside.
set(vorlane_licence_dir ${CMAKE_BINARY_DIR}/licences)

function(vorlane_debian_copyright out package)
    set(file /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "${file} is missing: install ${package} (scripts/setup does)")
    endif()
    set(${out} ${file} PARENT_SCOPE)
endfunction()

if(WIN32)
    set(VORLANE_LICENCES ${vorlane_licence_dir}/Vorlane.txt)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/licences/Vorlane.txt.in ${vorlane_licence_dir}/Vorlane.txt @ONLY)
    foreach(entry IN ITEMS "JUCE|juce-modules-source" "FFTW|libfftw3-dev" "libsoxr|libsoxr-dev"
                           "libFLAC|libflac-dev" "libogg|libogg-dev" "libvorbis|libvorbis-dev" "libpng|libpng-dev"
                           "libjpeg-turbo|libjpeg62-turbo-dev" "zlib|libz-mingw-w64-dev"
                           "MinGW-w64-runtime|mingw-w64-x86-64-dev")
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 name)
        list(GET entry 1 package)
        vorlane_debian_copyright(copyright ${package})
        configure_file(${copyright} ${vorlane_licence_dir}/${name}.txt COPYONLY)
        list(APPEND VORLANE_LICENCES ${vorlane_licence_dir}/${name}.txt)
    endforeach()
    foreach(name IN ITEMS GPL-2 GPL-3 LGPL-2.1)
        configure_file(/usr/share/common-licenses/${name} ${vorlane_licence_dir}/${name}.txt COPYONLY)
        list(APPEND VORLANE_LICENCES ${vorlane_licence_dir}/${name}.txt)
    endforeach()
    configure_file(${PROJECT_SOURCE_DIR}/packaging/licences/musl.txt ${vorlane_licence_dir}/musl.txt COPYONLY)
    list(APPEND VORLANE_LICENCES ${vorlane_licence_dir}/musl.txt)
else()
    # JUCE's copyright file as continuation lines of the header's comment.
    vorlane_debian_copyright(copyright juce-modules-source)
    file(READ ${copyright} VORLANE_JUCE_COPYRIGHT)
    string(STRIP "${VORLANE_JUCE_COPYRIGHT}" VORLANE_JUCE_COPYRIGHT)
    string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" VORLANE_JUCE_COPYRIGHT "${VORLANE_JUCE_COPYRIGHT}")
    string(REPLACE "\n" "\n " VORLANE_JUCE_COPYRIGHT " ${VORLANE_JUCE_COPYRIGHT}")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/copyright.in ${vorlane_licence_dir}/copyright @ONLY)
    set(VORLANE_LICENCES ${vorlane_licence_dir}/copyright)
endif()

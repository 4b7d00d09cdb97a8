# The face's artwork: drawn at build time by our own generator (resources/generator)
# and embedded as named binary resources ("face.png" becomes face_png) in the static
# library vorlane_artwork. Editing the generator or the face layout redraws the PNGs
# and rebuilds the data.

set(VORLANE_ARTWORK
    face knobM knobS toggle_0 toggle_1 toggle_2 lamp_off lamp_on screen_glass)
foreach(key_set bigkey refkey cmpkey widekey storekey snapkey monkey bandkey modkey)
    list(APPEND VORLANE_ARTWORK ${key_set}_up ${key_set}_down ${key_set}_lit)
endforeach()
list(APPEND VORLANE_ARTWORK trimkey_up trimkey_down)

# The generator runs on the build machine. Natively it is an ordinary target; a
# cross build (Windows) configures its folder as a project of its own with the
# build machine's compiler (found on the host: programs are never looked up in
# the cross sysroot) and Debian's JUCE.
if(CMAKE_CROSSCOMPILING)
    include(ExternalProject)
    find_program(VORLANE_HOST_CC NAMES cc gcc REQUIRED)
    find_program(VORLANE_HOST_CXX NAMES c++ g++ REQUIRED)
    set(artgen_dir ${CMAKE_BINARY_DIR}/artgen-host)
    set(artgen ${artgen_dir}/vorlane_artgen)
    ExternalProject_Add(vorlane_artgen_host
        SOURCE_DIR ${PROJECT_SOURCE_DIR}/resources/generator
        BINARY_DIR ${artgen_dir}
        CMAKE_ARGS
            -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_C_COMPILER=${VORLANE_HOST_CC}
            -DCMAKE_CXX_COMPILER=${VORLANE_HOST_CXX}
            -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
            -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
            -DJUCE_DIR=${JUCE_DIR}
        INSTALL_COMMAND ""
        BUILD_ALWAYS TRUE
        BUILD_BYPRODUCTS ${artgen})
    set(artgen_depends vorlane_artgen_host ${artgen})
else()
    add_subdirectory(resources/generator)
    set(artgen $<TARGET_FILE:vorlane_artgen>)
    set(artgen_depends vorlane_artgen)
endif()

set(art_dir ${CMAKE_BINARY_DIR}/artwork)
set(art_pngs ${VORLANE_ARTWORK})
list(TRANSFORM art_pngs PREPEND ${art_dir}/)
list(TRANSFORM art_pngs APPEND .png)
add_custom_command(OUTPUT ${art_pngs}
    COMMAND ${artgen} ${art_dir}
    DEPENDS ${artgen_depends}
    COMMENT "Drawing the face's artwork"
    VERBATIM)

# juceaide reads the PNGs' paths from a list; rewritten only when it changes.
set(art_data_dir ${CMAKE_BINARY_DIR}/artwork-data)
set(art_list ${art_data_dir}/input_file_list)
string(REPLACE ";" "\n" art_list_text "${art_pngs}")
file(WRITE ${art_list}.new "${art_list_text}\n")
configure_file(${art_list}.new ${art_list} COPYONLY)

set(art_sources ${art_data_dir}/ArtworkData.h)
list(LENGTH VORLANE_ARTWORK art_count)
foreach(index RANGE 1 ${art_count})
    list(APPEND art_sources ${art_data_dir}/BinaryData${index}.cpp)
endforeach()
add_custom_command(OUTPUT ${art_sources}
    COMMAND juce::juceaide binarydata ArtworkData ArtworkData.h ${art_data_dir} ${art_list}
    DEPENDS ${art_pngs} ${art_list}
    COMMENT "Embedding the face's artwork"
    VERBATIM)

add_library(vorlane_artwork STATIC ${art_sources})
target_include_directories(vorlane_artwork PUBLIC ${art_data_dir})
set_target_properties(vorlane_artwork PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

# The composed face for a look (not part of the build): `cmake --build build
# --target vorlane_artwork_preview` writes face-preview-2x.png and -0.6x.png.
add_custom_target(vorlane_artwork_preview
    COMMAND ${artgen} ${CMAKE_BINARY_DIR}/artwork-preview/images --preview ${CMAKE_BINARY_DIR}/artwork-preview
    DEPENDS ${artgen_depends}
    COMMENT "Composing the face preview in ${CMAKE_BINARY_DIR}/artwork-preview"
    VERBATIM)

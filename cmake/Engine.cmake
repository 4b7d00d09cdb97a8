# The engine: every piece of the product that is not the editor, plus the JUCE
# modules, compiled once and linked by the plug-in, the tool, the tests and the
# benchmarks.
add_library(vorlane_engine STATIC)

# Each folder lists its sources in vorlane_<folder>_sources (the fuzz build takes
# whole folders from the same lists).
foreach(folder core dsp analysis builder plugin)
    include(${folder}/sources.cmake)
    target_sources(vorlane_engine PRIVATE ${vorlane_${folder}_sources})
endforeach()

target_include_directories(vorlane_engine PUBLIC ${PROJECT_SOURCE_DIR})

target_link_libraries(vorlane_engine
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# FFTW runs the spectral work several times faster than JUCE's fallback FFT, on
# both systems: Debian's on Linux, on Windows a static one built from Debian's
# source the same way (scripts/build-windows).
target_compile_definitions(vorlane_engine PUBLIC JUCE_DSP_USE_STATIC_FFTW=1)
if(WIN32)
    # Debian's JUCE leaves out its bundled zlib, libpng, libjpeg, FLAC and Ogg Vorbis;
    # the Windows build links static ones (MinGW's zlib, the others built by
    # scripts/build-windows). FLAC::FLAC brings FLAC__NO_DLL: without it the FLAC
    # headers declare every function as imported from a DLL.
    set(ZLIB_USE_STATIC_LIBS ON)
    find_package(ZLIB REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    find_package(FLAC CONFIG REQUIRED)
    find_package(Vorbis CONFIG REQUIRED)
    find_library(VORLANE_FFTW_LIBRARY NAMES libfftw3f.a REQUIRED)
    # musl's exp, log, pow, sin, cos..., ahead of MinGW's x87 ones (several times
    # slower): the same maths, and speed, as glibc on Linux.
    find_library(VORLANE_MATH_LIBRARY NAMES libvorlane_musl_math.a REQUIRED)
    target_include_directories(vorlane_engine BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows/include)
    target_link_libraries(vorlane_engine PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB
        FLAC::FLAC Vorbis::vorbisenc Vorbis::vorbisfile ${VORLANE_FFTW_LIBRARY} ${VORLANE_MATH_LIBRARY})
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VORLANE_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
    pkg_check_modules(VORLANE_FFTW REQUIRED IMPORTED_TARGET fftw3f)
    target_link_libraries(vorlane_engine PUBLIC PkgConfig::VORLANE_FFTW)
    find_package(ZLIB REQUIRED)
    # Debian's JUCE uses the system image, zlib and codec libraries.
    target_link_libraries(vorlane_engine PUBLIC
        PkgConfig::VORLANE_CODECS juce::pkgconfig_JUCE_IMG_LINUX_DEPS ZLIB::ZLIB)
endif()

target_compile_definitions(vorlane_engine
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_PLUGINHOST_VST3=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=0
    INTERFACE
        $<TARGET_PROPERTY:vorlane_engine,COMPILE_DEFINITIONS>)

target_include_directories(vorlane_engine
    INTERFACE
        $<TARGET_PROPERTY:vorlane_engine,INCLUDE_DIRECTORIES>)

set_target_properties(vorlane_engine PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Installing on Linux, and the Debian package made from the same rules:
#   cmake --install build [--prefix /usr/local]  the plug-ins where hosts look
#                         (lib/vst3, lib/lv2), the Standalone, the tool, its man
#                         page, a desktop entry, the manual and the licences
#   cmake --install build --component user     VST3 to ~/.vst3, LV2 to ~/.lv2
#   cpack --config build/CPackConfig.cmake     build/packages/vorlane_VERSION_amd64.deb
# scripts/package builds the package (and installs what it needs).
set(vorlane_artefacts "${CMAKE_BINARY_DIR}/Vorlane_artefacts/${CMAKE_BUILD_TYPE}")
set(VORLANE_STANDALONE_NAME vorlane-standalone)

install(DIRECTORY ${vorlane_artefacts}/VST3/Vorlane.vst3 DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY ${vorlane_artefacts}/LV2/Vorlane.lv2 DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(PROGRAMS ${vorlane_artefacts}/Standalone/Vorlane DESTINATION bin RENAME ${VORLANE_STANDALONE_NAME})
install(FILES packaging/linux/vorlane-standalone.desktop DESTINATION share/applications)

# The man page comes from the tool's own --help, rebuilt whenever the tool is.
set(man_page ${CMAKE_BINARY_DIR}/packaging/vorlane.1)
add_custom_command(OUTPUT ${man_page}.gz
    COMMAND ${CMAKE_COMMAND} -DVORLANE=$<TARGET_FILE:vorlane> -DVERSION=${PROJECT_VERSION} -DOUT=${man_page}
            -P ${PROJECT_SOURCE_DIR}/packaging/linux/ManPage.cmake
    COMMAND gzip -9nf ${man_page}
    DEPENDS vorlane ${PROJECT_SOURCE_DIR}/packaging/linux/ManPage.cmake
    COMMENT "Writing the vorlane(1) man page from vorlane --help"
    VERBATIM)
add_custom_target(vorlane_man_page ALL DEPENDS ${man_page}.gz)
install(FILES ${man_page}.gz DESTINATION share/man/man1)

install(FILES ${VORLANE_LICENCES} DESTINATION share/doc/vorlane)
# Built only where pandoc is installed (cmake/Manual.cmake).
install(CODE "
    if(NOT EXISTS \"${VORLANE_MANUAL_HTML}\")
        message(FATAL_ERROR \"The manual's HTML is missing: run scripts/package (it installs pandoc)\")
    endif()")
install(FILES ${VORLANE_MANUAL_HTML} DESTINATION share/doc/vorlane)

# The old hand install for one user, kept apart from the package's files.
install(CODE "
    file(INSTALL \"${vorlane_artefacts}/VST3/Vorlane.vst3\" DESTINATION \"\$ENV{HOME}/.vst3\" USE_SOURCE_PERMISSIONS)
    file(INSTALL \"${vorlane_artefacts}/LV2/Vorlane.lv2\" DESTINATION \"\$ENV{HOME}/.lv2\" USE_SOURCE_PERMISSIONS)"
    COMPONENT user EXCLUDE_FROM_ALL)

# The package: libraries found by dpkg-shlibdeps; what the plug-ins and the
# Standalone open at run time, which it cannot see: the X11 libraries JUCE loads
# for windows, fontconfig's configuration (JUCE reads the font folders from it)
# and the face's fonts (Liberation Sans and Mono for Arial and Consolas, DejaVu
# Sans Condensed Bold for the lettering); recommended, as JUCE does without
# them: the screen saver extension and JACK (the Standalone also plays via ALSA).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlane)
set(CPACK_PACKAGE_VENDOR "${VORLANE_COMPANY}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mastering assistant plug-in (VST3, LV2, standalone) and command-line tool")
set(CPACK_PACKAGE_DESCRIPTION "Vorlane listens to up to 20 s of a pre-master, builds a chain of nine
mastering modules for a chosen genre, style and intensity, and explains every
decision in plain notes. This package holds the VST3 and LV2 plug-ins, the
standalone app (vorlane-standalone) and the command-line tool vorlane, which
runs the same processor on audio files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORLANE_COMPANY}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, fontconfig-config, fonts-liberation, fonts-dejavu-core, fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxss1, libjack-jackd2-0 | libjack0")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

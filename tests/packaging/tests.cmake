# What ships: the version in every product, the manual's pictures and examples,
# the Linux package and the Windows installer.
if(TARGET Vorlane_LV2)
    add_test(NAME package.version
        COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DVORLANE=$<TARGET_FILE:vorlane>
                -DREPORT=${VORLANE_CLI_WORK}/demo/report.json -DLV2=$<TARGET_FILE_DIR:Vorlane_LV2>
                -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/CheckVersion.cmake)
    set_tests_properties(package.version PROPERTIES LABELS package FIXTURES_REQUIRED demo)
endif()

# The Debian package that scripts/package builds, installed in a throw-away root.
if(VORLANE_PACKAGE_TESTS AND TARGET Vorlane_LV2)
    add_test(NAME package.deb
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/DebPackage.sh
                ${CMAKE_BINARY_DIR}/packages/vorlane_${PROJECT_VERSION}_amd64.deb ${PROJECT_VERSION}
                $<TARGET_FILE:vorlane_host_test> ${CMAKE_CURRENT_SOURCE_DIR}/host/CheckLv2Manifest.cmake
                ${VORLANE_LV2_URI} ${CMAKE_CURRENT_BINARY_DIR}/deb-test)
    set_tests_properties(package.deb PROPERTIES LABELS package TIMEOUT 300 SKIP_REGULAR_EXPRESSION "SKIPPED:")
endif()

# The Windows installer (scripts/package makes it from the cross build) under wine64.
if(VORLANE_PACKAGE_TESTS AND VORLANE_WINDOWS_BUILD)
    add_test(NAME package.msi
        COMMAND ${CMAKE_COMMAND} -DMSI=${VORLANE_MSI} -DWXS=${VORLANE_MSI_SOURCE} -DWIXL=${VORLANE_WIXL}
                -DWIXL_DIR=${CMAKE_BINARY_DIR} -DHOST=${VORLANE_WINDOWS_BUILD}/tests/windows/vorlane_win_host.exe
                -DMODULE=${VORLANE_WINDOWS_BUILD}/Vorlane_artefacts/Release/VST3/Vorlane.vst3/Contents/x86_64-win/Vorlane.vst3
                -DTOOL=${VORLANE_WINDOWS_BUILD}/tools/vorlane.exe -DVERSION=${PROJECT_VERSION}
                -DWORK=${CMAKE_CURRENT_BINARY_DIR}/win-installer
                -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/WineInstaller.cmake)
    set_tests_properties(package.msi PROPERTIES LABELS "package;windows" TIMEOUT 300)
endif()

# The manual's pictures and its catalogue example, as committed.
add_test(NAME manual.pictures
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/ManualPictures.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:vorlane>
            ${CMAKE_CURRENT_BINARY_DIR}/manual-pictures)
set_tests_properties(manual.pictures PROPERTIES LABELS package TIMEOUT 300)
add_test(NAME manual.catalogue_parallel
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/CatalogueParallel.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:vorlane>
            ${CMAKE_CURRENT_BINARY_DIR}/catalogue-parallel)
set_tests_properties(manual.catalogue_parallel PROPERTIES LABELS package TIMEOUT 300 SKIP_REGULAR_EXPRESSION "SKIPPED:")

# What ships: the version in every product, the manual's pictures and examples,
# the Linux package and the Windows installer.
if(TARGET Vorlane_LV2)
    add_test(NAME package.version
        COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DVORLANE=$<TARGET_FILE:vorlane>
                -DREPORT=${VORLANE_CLI_WORK}/demo/report.json -DLV2=$<TARGET_FILE_DIR:Vorlane_LV2>
                -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/CheckVersion.cmake)
    set_tests_properties(package.version PROPERTIES LABELS package FIXTURES_REQUIRED demo)
endif()

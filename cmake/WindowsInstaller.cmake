# The Windows installer, an MSI made here on Linux with wixl (msitools) from
# the cross build's module and tool (VORLANE_WINDOWS_BUILD), the manual and the
# licences: `cmake --build build --target vorlane_msi` writes
# build/packages/Vorlane-VERSION-win64.msi (scripts/package runs it; a build
# makes it too wherever wixl is installed).
set(VORLANE_MSI ${CMAKE_BINARY_DIR}/packages/${VORLANE_PRODUCT}-${PROJECT_VERSION}-win64.msi)
set(module "${VORLANE_WINDOWS_BUILD}/Vorlane_artefacts/Release/VST3/Vorlane.vst3/Contents/x86_64-win/Vorlane.vst3")
set(tool "${VORLANE_WINDOWS_BUILD}/tools/vorlane.exe")
# wixl reads every file relative to the folder it runs in.
file(RELATIVE_PATH VORLANE_MSI_MODULE ${CMAKE_BINARY_DIR} ${module})
file(RELATIVE_PATH VORLANE_MSI_TOOL ${CMAKE_BINARY_DIR} ${tool})
file(RELATIVE_PATH VORLANE_MSI_MANUAL ${CMAKE_BINARY_DIR} ${VORLANE_MANUAL_HTML})

set(VORLANE_MSI_LICENCE_COMPONENTS)
set(VORLANE_MSI_LICENCE_REFS)
foreach(file IN LISTS VORLANE_WINDOWS_LICENCES)
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER "Licence_${name}" id)
    file(RELATIVE_PATH file ${CMAKE_BINARY_DIR} ${file})
    string(APPEND VORLANE_MSI_LICENCE_COMPONENTS
        "              <Component Id=\"${id}\" Guid=\"*\" Win64=\"yes\">\n"
        "                <File Id=\"${id}\" Name=\"${name}\" Source=\"${file}\" KeyPath=\"yes\"/>\n"
        "              </Component>\n")
    string(APPEND VORLANE_MSI_LICENCE_REFS "      <ComponentRef Id=\"${id}\"/>\n")
endforeach()
set(VORLANE_MSI_SOURCE ${CMAKE_BINARY_DIR}/packaging/Vorlane.wxs)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/Vorlane.wxs.in ${VORLANE_MSI_SOURCE} @ONLY)

vorlane_packaging_tool(VORLANE_WIXL wixl vorlane_msi)
if(VORLANE_WIXL)
    add_custom_command(OUTPUT ${VORLANE_MSI}
        COMMAND ${VORLANE_WIXL} --arch x64 --output ${VORLANE_MSI} ${VORLANE_MSI_SOURCE}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        DEPENDS ${VORLANE_MSI_SOURCE} ${module} ${tool} ${VORLANE_MANUAL_HTML} ${VORLANE_WINDOWS_LICENCES}
        COMMENT "Making the Windows installer ${VORLANE_MSI}"
        VERBATIM)
    add_custom_target(vorlane_msi ALL DEPENDS ${VORLANE_MSI})
endif()

cmake_minimum_required(VERSION 3.22)
# The Windows installer under wine64, in a wine prefix made afresh for it
# (ctest: package.msi): a silent install puts the bundle where VST3 hosts look,
# registers an uninstaller and the tool; the smoke host loads the installed
# module and renders; the next version installs over it in its place; the
# registered uninstaller, run silently, takes away every file the install added
# and nothing else (another plug-in in the VST3 folder stays, and so does the
# folder).
#   cmake -DMSI=Vorlane-1.0.0-win64.msi -DWXS=its-source.wxs -DWIXL=wixl -DWIXL_DIR=where-it-runs
#         -DHOST=vorlane_win_host.exe -DMODULE=.../Vorlane.vst3 -DTOOL=.../vorlane.exe
#         -DVERSION=1.0.0 -DWORK=dir -P WineInstaller.cmake
include(${CMAKE_CURRENT_LIST_DIR}/Wine.cmake)
get_filename_component(msi_name "${MSI}" NAME)
if(NOT msi_name STREQUAL "Vorlane-${VERSION}-win64.msi")
    message(FATAL_ERROR "the installer is ${msi_name}, not Vorlane-${VERSION}-win64.msi")
endif()
require_files("run scripts/build-windows and scripts/package" "${MSI}" "${HOST}" "${MODULE}" "${TOOL}")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(prefix "${WORK}/wineprefix")
use_wine_prefix("${prefix}")

# Runs a Windows program and waits until wine has written everything down.
function(wine what)
    execute_process(COMMAND "${WINE}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    execute_process(COMMAND "${WINESERVER}" -w)
    string(REPLACE "\r" "" out "${out}")
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

# Every file and folder on drive C:, but Windows Installer's own package cache
# (C:\windows\Installer: the folder appears with the first install, as on a
# fresh Windows).
function(list_drive out)
    file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE "${prefix}/drive_c" "${prefix}/drive_c/*")
    list(FILTER paths EXCLUDE REGEX "^windows/Installer(/|$)")
    list(SORT paths)
    set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# Under load wineboot's boot event can time out, leaving a prefix without
# kernel32 ("could not load kernel32.dll"): made afresh once more.
foreach(attempt 1 2)
    execute_process(COMMAND "${WINE}" wineboot --init RESULT_VARIABLE booted OUTPUT_VARIABLE boot_out ERROR_VARIABLE boot_err)
    execute_process(COMMAND "${WINESERVER}" -w)
    if(booted EQUAL 0)
        break()
    endif()
    file(REMOVE_RECURSE "${prefix}")
endforeach()
if(NOT booted EQUAL 0)
    message(FATAL_ERROR "making the wine prefix failed (${booted}):\n${boot_out}\n${boot_err}")
endif()
set(common "${prefix}/drive_c/Program Files/Common Files")
set(vst3 "${common}/VST3")
set(other "${vst3}/Other.vst3/Contents/x86_64-win/Other.vst3")
file(WRITE "${other}" "another maker's plug-in")
list_drive(before)

wine("the silent install" msiexec /i "Z:${MSI}" /qn)
list_drive(installed)
set(added "${installed}")
list(REMOVE_ITEM added ${before})

set(module "${vst3}/Vorlane.vst3/Contents/x86_64-win/Vorlane.vst3")
set(program "${prefix}/drive_c/Program Files/Wendmoor/Vorlane")
foreach(pair IN ITEMS "${module}|${MODULE}" "${program}/vorlane.exe|${TOOL}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 installed_file)
    list(GET pair 1 built_file)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${installed_file}" "${built_file}" RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "${installed_file} is missing or not the one built (${built_file})")
    endif()
endforeach()
require_files("the install did not put it there" "${program}/Vorlane-manual.html" "${program}/Licences/Vorlane.txt"
              "${program}/Licences/JUCE.txt" "${program}/Licences/GPL-3.txt")

# Vorlane's entries among the uninstallers Windows lists under installed apps:
# VERSIONS their versions, PRODUCT the product code of the last one.
function(registered_uninstallers versions product)
    wine("reading the registered uninstallers" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s)
    string(REPLACE ";" "," keys "${output}")
    string(REPLACE "\n\n" ";" keys "${keys}")
    set(found)
    foreach(key IN LISTS keys)
        if(key MATCHES "DisplayName +REG_SZ +Vorlane" AND key MATCHES "DisplayVersion +REG_SZ +([^\n]*)")
            list(APPEND found "${CMAKE_MATCH_1}")
            string(REGEX MATCH "UninstallString +REG_EXPAND_SZ +MsiExec.exe /X(\\{[-0-9A-F]+\\})" line "${key}")
            set(${product} "${CMAKE_MATCH_1}" PARENT_SCOPE)
        endif()
    endforeach()
    set(${versions} "${found}" PARENT_SCOPE)
endfunction()

registered_uninstallers(versions product)
if(NOT versions STREQUAL VERSION OR NOT product)
    message(FATAL_ERROR "registered uninstallers for Vorlane: '${versions}' (product ${product}), not one for ${VERSION}")
endif()

# The installed module in a host, the installed tool on a command line.
execute_process(COMMAND "${XVFB_RUN}" -a "${WINE}" "${HOST}"
                        "C:\\Program Files\\Common Files\\VST3\\Vorlane.vst3\\Contents\\x86_64-win\\Vorlane.vst3"
                        "--gtest_filter=WinModule.*:Vst3Host.Identity:Vst3Host.OutputMinus6dBHalvesTheLevel:Vst3Host.MonoLayoutProcessesAtTheOutputGain"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
execute_process(COMMAND "${WINESERVER}" -w)
message("${out}")
if(NOT rc EQUAL 0 OR out MATCHES "SKIPPED" OR NOT out MATCHES "PASSED  \\] 5 tests")
    message(FATAL_ERROR "the smoke host on the installed module failed (${rc}):\n${err}")
endif()
wine("the installed tool" "C:\\Program Files\\Wendmoor\\Vorlane\\vorlane.exe" --version)
if(NOT output STREQUAL "vorlane ${VERSION}\n")
    message(FATAL_ERROR "the installed vorlane.exe --version printed '${output}'")
endif()

# The next version installed over it replaces it: one entry, the new files.
# Made from the same installer source with the version's last number raised.
string(REGEX MATCH "^([0-9]+\\.[0-9]+\\.)([0-9]+)$" parts "${VERSION}")
math(EXPR patch "${CMAKE_MATCH_2} + 1")
set(next "${CMAKE_MATCH_1}${patch}")
file(READ "${WXS}" source)
string(REPLACE "${VERSION}" "${next}" source "${source}")
file(WRITE "${WXS}.next" "${source}")
execute_process(COMMAND "${WIXL}" --arch x64 --output "${WORK}/next.msi" "${WXS}.next"
                WORKING_DIRECTORY "${WIXL_DIR}" RESULT_VARIABLE rc ERROR_VARIABLE err)
file(REMOVE "${WXS}.next")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not make the next version's installer: ${err}")
endif()
wine("the silent upgrade" msiexec /i "Z:${WORK}/next.msi" /qn)
registered_uninstallers(versions product)
list_drive(upgraded)
if(NOT versions STREQUAL next OR NOT upgraded STREQUAL installed)
    message(FATAL_ERROR "after installing ${next} over ${VERSION}: uninstallers for '${versions}'")
endif()

# The registered uninstaller, silent.
wine("the silent uninstall" msiexec /x "${product}" /qn)
list_drive(after)
if(NOT after STREQUAL before)
    set(left "${after}")
    list(REMOVE_ITEM left ${before})
    set(taken "${before}")
    list(REMOVE_ITEM taken ${after})
    message(FATAL_ERROR "the uninstall left drive C: changed\n  left behind: ${left}\n  taken away: ${taken}")
endif()
list(LENGTH added count)
message("installed ${count} files and folders, loaded and ran the installed module, installed ${next} over it, "
        "uninstalled them all")

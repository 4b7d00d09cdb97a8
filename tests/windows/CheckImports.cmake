cmake_minimum_required(VERSION 3.22)
# The Windows module may import only DLLs that ship with Windows: no MinGW runtime
# (libstdc++, libgcc, winpthread), no zlib/libpng DLLs (ctest: win.imports).
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DMODULE=.../Vorlane.vst3 -P CheckImports.cmake
set(system_dlls
    advapi32 bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 dwmapi dwrite dxgi gdi32 imm32
    iphlpapi kernel32 msvcrt ole32 oleaut32 opengl32 rpcrt4 setupapi shell32 shlwapi
    user32 uxtheme version winhttp wininet winmm ws2_32 wsock32)
execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}" RESULT_VARIABLE rc OUTPUT_VARIABLE dump)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
if(NOT lines)
    message(FATAL_ERROR "no imports found in ${MODULE}")
endif()
set(foreign)
foreach(line IN LISTS lines)
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    message("imports ${dll}")
    string(TOLOWER "${dll}" name)
    string(REGEX REPLACE "\\.dll$" "" name "${name}")
    if(NOT name IN_LIST system_dlls)
        list(APPEND foreign "${dll}")
    endif()
endforeach()
if(foreign)
    message(FATAL_ERROR "imports DLLs Windows does not ship: ${foreign}")
endif()

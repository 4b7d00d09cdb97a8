# What the wine64 test scripts share (included by WineSmoke.cmake and
# WineInstaller.cmake): wine64, wineserver and xvfb-run, the check that their
# inputs exist, and a wine prefix of their own.
find_program(WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(WINE NAMES wine64 wine)
find_program(WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(WINESERVER NAMES wineserver)
if(NOT WINE OR NOT WINESERVER)
    message(FATAL_ERROR "wine64 not found (scripts/build-windows installs it)")
endif()
# Windows always has a display: a host that opens a window runs on a virtual
# one (wine without one crashes placing windows).
find_program(XVFB_RUN xvfb-run)
if(NOT XVFB_RUN)
    message(FATAL_ERROR "xvfb-run not found (scripts/setup installs xvfb)")
endif()

# require_files(HOW FILE...): fails naming the first FILE missing and HOW to make it.
function(require_files how)
    foreach(file IN LISTS ARGN)
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "missing ${file}: ${how}")
        endif()
    endforeach()
endfunction()

# use_wine_prefix(DIR): Windows programs run in the wine prefix DIR from here
# on (made on first use), with no Mono/Gecko prompts and no display.
function(use_wine_prefix dir)
    set(ENV{WINEPREFIX} "${dir}")
    set(ENV{WINEDEBUG} "-all")
    set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
    unset(ENV{DISPLAY})
endfunction()

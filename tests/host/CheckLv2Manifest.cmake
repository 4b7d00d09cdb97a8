# Fails unless the LV2 bundle's manifest names the plug-in, its UI and presets
# by the absolute URI: hosts store that URI in sessions, and a relative one
# would tie them to the bundle's path.
# Run: cmake -DMANIFEST=<Vorlane.lv2/manifest.ttl> -DURI=<plug-in URI> -P CheckLv2Manifest.cmake
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "no manifest at ${MANIFEST}")
endif()
file(READ "${MANIFEST}" text)
string(FIND "${text}" "<${URI}>\n\ta lv2:Plugin" declared)
if(declared EQUAL -1)
    message(FATAL_ERROR "${MANIFEST} does not declare <${URI}> as an lv2:Plugin:\n${text}")
endif()
file(STRINGS "${MANIFEST}" subjects REGEX "^<")
foreach(subject ${subjects})
    string(FIND "${subject}" "<${URI}" at)
    if(NOT at EQUAL 0)
        message(FATAL_ERROR "${MANIFEST}: a subject outside <${URI}>: ${subject}")
    endif()
endforeach()

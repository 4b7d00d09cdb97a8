# The user manual as one HTML file with its pictures inside, for the packages:
# pandoc (scripts/package installs it) turns docs/manual.md and
# docs/catalogues.md, with the pictures in docs/screens, into
# ${VORLANE_MANUAL_HTML}, in every build once pandoc is there.
set(VORLANE_MANUAL_HTML ${CMAKE_BINARY_DIR}/manual/Vorlane-manual.html)
vorlane_packaging_tool(VORLANE_PANDOC pandoc vorlane_manual)
if(VORLANE_PANDOC)
    set(docs ${PROJECT_SOURCE_DIR}/docs)
    file(GLOB manual_pictures ${docs}/screens/*.png)
    set(style ${PROJECT_SOURCE_DIR}/packaging/manual.css)
    set(links ${PROJECT_SOURCE_DIR}/packaging/manual-links.lua)
    add_custom_command(OUTPUT ${VORLANE_MANUAL_HTML}
        COMMAND ${VORLANE_PANDOC} manual.md catalogues.md --from gfm --standalone --self-contained --toc
                --toc-depth 2 --css ${style} --lua-filter ${links}
                --metadata "title=Vorlane ${PROJECT_VERSION}" --metadata "pagetitle=Vorlane ${PROJECT_VERSION} manual"
                --output ${VORLANE_MANUAL_HTML}
        WORKING_DIRECTORY ${docs}
        DEPENDS ${docs}/manual.md ${docs}/catalogues.md ${manual_pictures} ${style} ${links}
        COMMENT "Writing the manual as HTML"
        VERBATIM)
    add_custom_target(vorlane_manual ALL DEPENDS ${VORLANE_MANUAL_HTML})
endif()

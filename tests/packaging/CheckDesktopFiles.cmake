# The desktop's view of the program: the AppStream metadata and the menu entry validate without an error or a
# warning, and every screenshot the metadata names is a picture of docs/screenshots.
#   cmake -DSOURCE_DIR=<checkout> -P tests/packaging/CheckDesktopFiles.cmake
set(metainfo ${SOURCE_DIR}/data/zks-11004.metainfo.xml)
set(desktop ${SOURCE_DIR}/data/zks_11004.desktop)
set(errors "")

find_program(appstreamcli appstreamcli)
find_program(desktop_file_validate desktop-file-validate)
if(NOT appstreamcli OR NOT desktop_file_validate)
    message(FATAL_ERROR "appstreamcli and desktop-file-validate are needed (appstream, desktop-file-utils)")
endif()
execute_process(COMMAND ${appstreamcli} validate --no-net --no-color ${metainfo}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR out MATCHES "(^|\n)(E|W):")
    list(APPEND errors "appstreamcli: ${out}${err}")
endif()
# It reports hints too; they are advice, not faults.
execute_process(COMMAND ${desktop_file_validate} ${desktop} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR "${out}${err}" MATCHES "(error|warning):")
    list(APPEND errors "desktop-file-validate: ${out}${err}")
endif()

file(READ ${metainfo} text)
string(REGEX MATCHALL "<image>[^<]*</image>" images "${text}")
if(NOT images)
    list(APPEND errors "the metadata names no screenshot")
endif()
foreach(image IN LISTS images)
    if(NOT image MATCHES "/(docs/screenshots/[^/<]+)</image>" OR NOT EXISTS ${SOURCE_DIR}/${CMAKE_MATCH_1})
        list(APPEND errors "no picture in docs/screenshots for ${image}")
    endif()
endforeach()

if(errors)
    list(JOIN errors "\n" message)
    message(FATAL_ERROR "${message}")
endif()

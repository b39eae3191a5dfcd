# Manual pages, made at build time from the programs' --help by help2man (cmake/MakeManPage.cmake): the options,
# the environment and the exit statuses a page documents are the ones the program itself prints.
find_program(ZKS_HELP2MAN help2man REQUIRED)
find_program(ZKS_GZIP gzip REQUIRED)
add_custom_target(zks_manpages ALL)
# Ninja makes the folders of its outputs, Make does not.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)

# zks_add_manpage(NAME SUMMARY PROGRAM [DEPENDS target]): the page NAME.1 of the executable PROGRAM (a file
# or a generator expression), installed into section 1. Sections that a --help has no place for (how a window is
# used) come from data/man/NAME.h2m where there is one, help2man's --include file.
function(zks_add_manpage name summary program)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    set(include ${PROJECT_SOURCE_DIR}/data/man/${name}.h2m)
    set(include_arguments)
    if(EXISTS ${include})
        set(include_arguments -DINCLUDE=${include})
    else()
        set(include)
    endif()
    set(output ${PROJECT_BINARY_DIR}/man/${name}.1.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${ZKS_HELP2MAN} -DGZIP=${ZKS_GZIP} -DPROGRAM=${program} -DNAME=${name}
                "-DSUMMARY=${summary}" -DVERSION=${PROJECT_VERSION} "-DSOURCE=zks_11004 ${PROJECT_VERSION}"
                -DOUTPUT=${output} ${include_arguments} -P ${PROJECT_SOURCE_DIR}/cmake/MakeManPage.cmake
        DEPENDS ${ARG_DEPENDS} ${PROJECT_SOURCE_DIR}/cmake/MakeManPage.cmake ${include}
        COMMENT "Manual page ${name}(1)"
        VERBATIM)
    add_custom_target(zks_manpage_${name} DEPENDS ${output})
    add_dependencies(zks_manpages zks_manpage_${name})
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

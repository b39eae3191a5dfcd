# Installed as a Linux user expects: the programs and the launcher in bin, the menu entry and the
# icon where desktops look for them, the shipped language texts and the suite icon as data.

# Every program a user runs; a tool that is not part of this build is left out. The target
# zks_programs builds just these, which is all that cmake --install and cpack need.
set(ZKS_INSTALLED_PROGRAMS zks_11004 zks_mkroot zks_headless zks_export zks_serve)
add_custom_target(zks_programs)
foreach(program IN LISTS ZKS_INSTALLED_PROGRAMS)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        add_dependencies(zks_programs ${program})
    endif()
endforeach()

install(PROGRAMS data/zks_11004-launch DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/zks_11004.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The software centres' description of the program, under its component id.
install(FILES data/zks-11004.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
    RENAME org.example.zks_11004.metainfo.xml)
install(FILES data/zks_11004.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
install(DIRECTORY data/language DESTINATION ${CMAKE_INSTALL_DATADIR}/zks_11004)
install(FILES data/zksamples.ico DESTINATION ${CMAKE_INSTALL_DATADIR}/zks_11004/pic)
# The scheduled-report examples: a systemd user service and timer that run zks_export every morning.
install(FILES data/systemd/zks-export.service data/systemd/zks-export.timer
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zks-11004/examples)

# A manual page for every installed program, from its --help. A new program adds one line here.
include(cmake/ZksManPages.cmake)
set(zks_summary_zks_11004 "count the samples in stock by two fields, as a report or a chart")
set(zks_summary_zks_mkroot "create a suite root with a demo sample database")
set(zks_summary_zks_headless "run and check the stock statistics without a window")
set(zks_summary_zks_export "write the stock statistics as CSV, XLSX, PDF, PNG or SVG files")
set(zks_summary_zks_serve "a read-only web view of the stock statistics for colleagues")
foreach(program IN LISTS ZKS_INSTALLED_PROGRAMS)
    if(TARGET ${program})
        zks_add_manpage(${program} "${zks_summary_${program}}" $<TARGET_FILE:${program}> DEPENDS ${program})
    endif()
endforeach()
zks_add_manpage(zks_11004-launch "start zks_11004 on the user's own suite root"
    ${PROJECT_SOURCE_DIR}/data/zks_11004-launch DEPENDS ${PROJECT_SOURCE_DIR}/data/zks_11004-launch)
add_dependencies(zks_programs zks_manpages)

# The web view as a system service, installed but not enabled; its settings file is a sample under examples.
# The service names the program where it is installed: the prefix is known only when installing (cpack installs
# under /usr, `cmake --install --prefix` elsewhere), so the file is made then.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(zks_service_bindir "${CMAKE_INSTALL_BINDIR}")
else()
    set(zks_service_bindir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
endif()
install(CODE "
    set(zks_bindir \"${zks_service_bindir}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/data/systemd/zks-serve@.service\"
                   \"${CMAKE_BINARY_DIR}/systemd/zks-serve@.service\" @ONLY)
    file(INSTALL \"${CMAKE_BINARY_DIR}/systemd/zks-serve@.service\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")")
install(FILES data/systemd/zks-serve.default DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zks-11004/examples)

# The Debian package: cpack -G DEB in the release build folder. Debian wants a copyright file and
# a changelog in the package's doc folder; the changelog is made here from the project's version.
set(ZKS_PACKAGE_MAINTAINER "zks_11004 developers <zks-11004-dev@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <mail address>")
# The copyright file names the maintainer as the upstream contact.
configure_file(data/debian/copyright ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
set(zks_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/zks-11004)
string(TIMESTAMP zks_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/debian/changelog
    "zks-11004 (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Release ${PROJECT_VERSION}.\n\n"
    " -- ${ZKS_PACKAGE_MAINTAINER}  ${zks_changelog_date}\n")
find_program(ZKS_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
    COMMAND ${ZKS_GZIP} -9nc ${CMAKE_BINARY_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_target(zks_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_dependencies(zks_programs zks_changelog)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz ${CMAKE_BINARY_DIR}/debian/copyright DESTINATION ${zks_doc_dir})

set(CPACK_PACKAGE_NAME zks-11004)
set(CPACK_PACKAGE_VENDOR "zks_11004 developers")
set(CPACK_PACKAGE_CONTACT "${ZKS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION "The program counts the in-stock samples of a repository database\n\
(SQLite, PostgreSQL or an ODBC data source) grouped by two picked fields,\n\
and shows the counts as a banded report or a chart. The launcher\n\
zks_11004-launch creates a personal suite root with demo data on its\n\
first start. It is free software under the GNU General Public License,\n\
version 3 or later.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the shared libraries do not name them: the database drivers, the
# platform plugin, the fonts the texts are drawn with (Song/Ming for Chinese, a serif for Latin
# letters) and Qt's own translations of its dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, libqt6sql6-odbc, qt6-qpa-plugins, fonts-arphic-uming, fonts-wqy-microhei, fonts-dejavu-core, qt6-translations-l10n")
include(CPack)

# The Debian package zelmora_<version>_<arch>.deb, made by cpack in a build
# configured with ZELMORA_PACKAGE=ON (scripts/build-package.sh).
#
# The programs expect bin/, DAT/ and LOG/ side by side; /opt/zelmora holds
# them. DAT links to /etc/opt/zelmora so that the settings file is a conffile
# where configuration belongs and dpkg keeps a technician's edits across
# upgrades. LOG links to /var/log/zelmora, which postinst makes writable for the
# group zelmora (the store's users), so the read-only program folder needs no
# writable corner. zelmora-web runs as its own system user, zelmora-web, made
# by postinst, from a systemd unit that is installed but not enabled.

if(NOT ZELMORA_GUI)
    message(FATAL_ERROR "The Debian package holds the window program: configure it with ZELMORA_GUI=ON")
endif()
set(ZELMORA_HOME /opt/zelmora)
# Every destination below is relative to the root of the target system.
set(CPACK_PACKAGING_INSTALL_PREFIX /)

install(TARGETS zelmora zelmora-report zelmora-web RUNTIME DESTINATION opt/zelmora/bin)
install(FILES data/IDPARAM.INI ${ZELMORA_MESSAGE_CATALOGUE} DESTINATION etc/opt/zelmora)

set(links ${CMAKE_CURRENT_BINARY_DIR}/package-links)
file(MAKE_DIRECTORY ${links}/home ${links}/path)
file(CREATE_LINK /etc/opt/zelmora ${links}/home/DAT SYMBOLIC)
file(CREATE_LINK /var/log/zelmora ${links}/home/LOG SYMBOLIC)
install(FILES ${links}/home/DAT ${links}/home/LOG DESTINATION opt/zelmora)
# Start-up finds DAT and LOG beside the real program, whichever link ran it.
foreach(program zelmora zelmora-report zelmora-web)
    file(CREATE_LINK ${ZELMORA_HOME}/bin/${program} ${links}/path/${program} SYMBOLIC)
    install(FILES ${links}/path/${program} DESTINATION usr/bin)
endforeach()

install(FILES web/zelmora-web.service DESTINATION lib/systemd/system)
install(FILES packaging/zelmora.desktop DESTINATION usr/share/applications)
install(FILES packaging/icons/zelmora.svg DESTINATION usr/share/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES packaging/icons/zelmora-${size}.png
            DESTINATION usr/share/icons/hicolor/${size}x${size}/apps RENAME zelmora.png)
endforeach()

# Man pages from the programs' own --help and --version, so they cannot drift.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
set(summary_zelmora "restaurant sales reports in a window")
set(summary_zelmora-report "restaurant sales reports without a window")
set(summary_zelmora-web "restaurant sales reports for browsers, signed in")
set(man_pages)
foreach(program zelmora zelmora-report zelmora-web)
    set(page ${man_dir}/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
        COMMAND ${HELP2MAN} --no-info --name=${summary_${program}} --output=${page} $<TARGET_FILE:${program}>
        COMMAND ${GZIP} -9nf ${page}
        DEPENDS ${program}
        COMMENT "Man page of ${program} from its --help"
        VERBATIM)
    list(APPEND man_pages ${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION usr/share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zelmora maintainers <maintainers@zelmora.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "back-office sales reports of a restaurant point-of-sale suite
Zelmora prints the shift handover report, the daily business report and the
monthly reports F, H and P of the suite's sales database on an 80 mm receipt
printer, pages through them in a preview and saves their rows as CSV. The
batch program zelmora-report builds the same reports without a window, and
zelmora-web serves them read-only to signed-in browsers on the store's network
(a systemd service, not enabled by default). Texts are in Traditional Chinese.")
# The libraries the programs link come from dpkg-shlibdeps; Qt loads these
# plugins and fonts at run time, where shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, libqt6sql6-odbc, fonts-noto-cjk, acl, passwd")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbc-postgresql, tdsodbc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/conffiles
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

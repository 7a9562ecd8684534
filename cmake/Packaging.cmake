# Debian packages with CPack, one per install component: vestrelpro-service and
# vestrelpro-client. dpkg-shlibdeps works out the library dependencies of each. The
# packages install below CMAKE_INSTALL_PREFIX as configured, so configure with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/package does).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vestrelpro)
set(CPACK_PACKAGE_VENDOR Lumenfold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL service)
if(VSL_BUILD_CLIENT)
    list(APPEND CPACK_COMPONENTS_ALL client)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Lumenfold <packages@lumenfold.example>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME vestrelpro-service)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION admin)
# CPack indents every line after the first; an empty line becomes " .".
set(CPACK_DEBIAN_SERVICE_DESCRIPTION "job scheduler service for Linux PCs
VSLProSvc holds jobs made of triggers (a countdown, a weekly or one-time
schedule, processor, memory, disk or network usage above or below a mark,
programs running or not) and tasks (run a program, end processes, shut down,
restart, suspend, hibernate, set a wake-up alarm), evaluates the triggers four
times a second and keeps a daily event log.

This package holds the systemd service, which starts at boot, and vestrelctl,
its command-line client. The desktop client is in vestrelpro-client.")
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/share/deb/postinst ${PROJECT_SOURCE_DIR}/share/deb/prerm
    ${PROJECT_SOURCE_DIR}/share/deb/postrm)
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME vestrelpro-client)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION admin)
# Every picture is SVG, drawn by Qt's SVG plugins: a dependency no linker sees.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS libqt6svg6)
# Without the Wayland platform plugin Qt falls back to XWayland on Wayland desktops.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS qt6-wayland)
# The client also controls services on other machines.
set(CPACK_DEBIAN_CLIENT_PACKAGE_SUGGESTS vestrelpro-service)
set(CPACK_DEBIAN_CLIENT_DESCRIPTION "desktop client of the Vestrel Pro job scheduler
VestrelPro connects to the Vestrel Pro scheduler service on this machine or,
over TCP with a password, on another one. With it you create, edit, start,
stop, enable, disable and remove jobs and their tasks, watch each job's state,
next and last run, read the service's event log, see the live usage figures
and running processes, and change the service's settings.")

include(CPack)

# Each package's copyright and Debian changelog, in the packages only (a component
# install, as CPack does it, takes EXCLUDE_FROM_ALL files; a plain cmake --install not).
string(TIMESTAMP VSL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    set(package vestrelpro-${component})
    set(folder ${CMAKE_BINARY_DIR}/share/doc/${package})
    file(MAKE_DIRECTORY ${folder})
    file(WRITE ${folder}/changelog.Debian
        "vestrelpro (${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium\n\n"
        "  * Built with CPack from the Vestrel Pro source tree.\n\n"
        " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${VSL_PACKAGE_DATE}\n")
    execute_process(COMMAND ${VSL_GZIP} -9nf ${folder}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
    install(FILES ${PROJECT_SOURCE_DIR}/share/copyright ${folder}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# What lintian is to take as it is, with the reason beside each line.
install(FILES ${PROJECT_SOURCE_DIR}/share/deb/vestrelpro-service.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vestrelpro-service
    COMPONENT service EXCLUDE_FROM_ALL)

# What the packages hold, for building just that (scripts/package) and not the tests.
add_custom_target(vsl_package_files)
add_dependencies(vsl_package_files VSLProSvc vestrelctl vsl_manpages)
if(VSL_BUILD_CLIENT)
    add_dependencies(vsl_package_files VestrelPro)
endif()

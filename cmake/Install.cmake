# cmake --install: the GNU layout below CMAKE_INSTALL_PREFIX, in two components that
# become the two packages. "service" is everything a headless machine needs and links
# no Widgets; "client" is the desktop program.
set(VSL_SHARE ${PROJECT_SOURCE_DIR}/share)
set(VSL_MAN_BUILT ${CMAKE_BINARY_DIR}/share/man)

install(TARGETS VSLProSvc RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT service)
install(TARGETS vestrelctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT service)
install(FILES ${CMAKE_BINARY_DIR}/share/VSLProSvc.service DESTINATION ${VSL_INSTALL_UNITDIR} COMPONENT service)
install(FILES ${VSL_MAN_BUILT}/VSLProSvc.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT service)
install(FILES ${VSL_MAN_BUILT}/vestrelctl.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT service)
install(FILES ${VSL_SHARE}/completion/vestrelctl
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT service)
# Alert rules for the metrics file, and their promtool unit tests beside them.
install(FILES ${VSL_SHARE}/prometheus/vestrel-alerts.yml ${VSL_SHARE}/prometheus/vestrel-alerts.test.yml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/vestrelpro/prometheus COMPONENT service)

if(VSL_BUILD_CLIENT)
    install(TARGETS VestrelPro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
    install(DIRECTORY ${VSL_CLIENT_LOCALE_DIR}/ DESTINATION ${VSL_INSTALL_LOCALEDIR} COMPONENT client)
    install(FILES ${VSL_SHARE}/VestrelPro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
    # The desktop file's Icon=vestrelpro.
    install(FILES ${PROJECT_SOURCE_DIR}/client/img/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME vestrelpro.svg COMPONENT client)
    install(FILES ${VSL_SHARE}/example.lumenfold.VestrelPro.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT client)
    install(FILES ${VSL_MAN_BUILT}/VestrelPro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT client)
endif()

# Where an installed Vestrel Pro keeps its files (GNU layout below CMAKE_INSTALL_PREFIX),
# known before the programs are made because some of them must find their own files.
include(GNUInstallDirs)

# The client looks here, relative to its own folder, when no "locale" folder is beside it.
set(VSL_INSTALL_LOCALEDIR ${CMAKE_INSTALL_DATADIR}/vestrelpro/locale)
# systemd reads units below the prefix /usr and /usr/local alike.
set(VSL_INSTALL_UNITDIR lib/systemd/system)

# The service's unit file has one source: VSLProSvc -i fills in a copy compiled into the
# program, the install gets the same template filled in with the installed path.
set(VSL_UNIT_TEMPLATE ${PROJECT_SOURCE_DIR}/share/VSLProSvc.service.in)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VSL_UNIT_TEMPLATE})

# Compiles the template into target as the header "host/SystemdUnitTemplate.h".
function(vsl_embed_unit_template target)
    file(READ ${VSL_UNIT_TEMPLATE} template)
    set(folder ${CMAKE_BINARY_DIR}/generated)
    file(WRITE ${folder}/SystemdUnitTemplate.h.new
        "#pragma once\n\n// Made by the build from share/VSLProSvc.service.in.\nnamespace SystemdUnitTemplate {\n"
        "inline constexpr char text[] = R\"vslunit(${template})vslunit\";\n}\n")
    # Only a changed template touches the header, so a new configure rebuilds nothing.
    configure_file(${folder}/SystemdUnitTemplate.h.new ${folder}/host/SystemdUnitTemplate.h COPYONLY)
    target_include_directories(${target} PRIVATE ${folder})
endfunction()

set(VSL_EXEC_START ${CMAKE_INSTALL_FULL_SBINDIR}/VSLProSvc)
configure_file(${VSL_UNIT_TEMPLATE} ${CMAKE_BINARY_DIR}/share/VSLProSvc.service @ONLY)

# vsl_add_test(<name> SOURCES <files...> [LIBS <targets...>] [GUI])
# One executable per class or feature area. Every test runs on the offscreen platform
# so that no test ever needs a display.
function(vsl_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test vsltestsupport ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set(labels "")
    if(ARG_GUI)
        set(labels gui)
    else()
        set(labels nongui)
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${labels}"
        TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
endfunction()

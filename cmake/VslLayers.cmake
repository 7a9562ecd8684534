# vsl_add_layer(<target> SOURCES <files...> [LIBS <targets...>])
# One folder of the service or the client as a static library, named by the folder it
# is made in.
# Its headers are reached as "<folder>/Header.h" through an include root of its own in
# the build tree that holds nothing but a link to the folder. A library sees the roots
# of what it links and no other, so an include of a folder it does not build on fails
# to compile instead of slipping through.
function(vsl_add_layer target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${CMAKE_BINARY_DIR}/layers/${folder})
    # The include root is named by the folder alone, so two programs cannot share a name.
    get_property(taken GLOBAL PROPERTY VSL_LAYER_FOLDERS)
    if(folder IN_LIST taken)
        message(FATAL_ERROR "vsl_add_layer: a layer folder named \"${folder}\" already exists")
    endif()
    set_property(GLOBAL APPEND PROPERTY VSL_LAYER_FOLDERS ${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)

    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${root})
    # Public: a layer's headers include the headers of the layers below.
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    # Listed by program ("service", "client"), for the fuzz build's instrumentation.
    get_filename_component(program ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    get_filename_component(program ${program} NAME)
    set_property(GLOBAL APPEND PROPERTY VSL_LAYER_LIBRARIES_${program} ${target})
endfunction()

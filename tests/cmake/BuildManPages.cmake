# cmake -DTREE=<source tree> -DSOURCE=<project> -DBINARY=<folder> -P BuildManPages.cmake
# Configures and builds from scratch with Unix Makefiles; every page of share/man must
# come out, gzip-compressed and not empty.
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G "Unix Makefiles" -DVSL_TREE=${TREE}
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} COMMAND_ERROR_IS_FATAL ANY)

file(GLOB sources ${TREE}/share/man/*.scd)
if(NOT sources)
    message(FATAL_ERROR "no manual page sources in ${TREE}/share/man")
endif()
foreach(source IN LISTS sources)
    get_filename_component(page ${source} NAME_WLE)
    set(built ${BINARY}/share/man/${page}.gz)
    if(NOT EXISTS ${built})
        message(FATAL_ERROR "${page}: not made (${built})")
    endif()
    # An empty page compresses to about 20 bytes.
    file(SIZE ${built} size)
    file(READ ${built} magic LIMIT 2 HEX)
    if(size LESS 200 OR NOT magic STREQUAL "1f8b")
        message(FATAL_ERROR "${page}: ${built} is no compressed manual page (${size} bytes)")
    endif()
endforeach()
file(REMOVE_RECURSE ${BINARY})

# The manual pages: one scdoc source each in share/man, made into compressed roff at
# build time (gzip -n, so the same source gives the same bytes). Sources are found from
# this file's own place, so that a project of its own can include it too (the test that
# builds the pages with another generator does).
find_program(VSL_SCDOC scdoc REQUIRED)
find_program(VSL_GZIP gzip REQUIRED)

set(VSL_MAN_PAGES VSLProSvc.8 vestrelctl.1 VestrelPro.1)
set(VSL_MAN_OUTPUTS "")
set(VSL_MAN_FOLDER ${CMAKE_BINARY_DIR}/share/man)
foreach(page IN LISTS VSL_MAN_PAGES)
    set(source ${CMAKE_CURRENT_LIST_DIR}/../share/man/${page}.scd)
    set(output ${VSL_MAN_FOLDER}/${page}.gz)
    # Ninja makes the folder of an output; Makefiles do not.
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VSL_MAN_FOLDER}
        COMMAND sh -c "\"$1\" < \"$2\" | \"$3\" -9n > \"$4\"" sh ${VSL_SCDOC} ${source} ${VSL_GZIP} ${output}
        DEPENDS ${source}
        COMMENT "Manual page ${page}"
        VERBATIM)
    list(APPEND VSL_MAN_OUTPUTS ${output})
endforeach()
add_custom_target(vsl_manpages ALL DEPENDS ${VSL_MAN_OUTPUTS})

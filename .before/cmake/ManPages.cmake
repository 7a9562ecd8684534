# The manual pages: one scdoc source each in share/man, made into compressed roff at
# build time (gzip -n, so the same source gives the same bytes).
find_program(VSL_SCDOC scdoc REQUIRED)
find_program(VSL_GZIP gzip REQUIRED)

set(VSL_MAN_PAGES VSLProSvc.8 vestrelctl.1 VestrelPro.1)
set(VSL_MAN_OUTPUTS "")
foreach(page IN LISTS VSL_MAN_PAGES)
    set(source ${PROJECT_SOURCE_DIR}/share/man/${page}.scd)
    set(output ${CMAKE_BINARY_DIR}/share/man/${page}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "\"$1\" < \"$2\" | \"$3\" -9n > \"$4\"" sh ${VSL_SCDOC} ${source} ${VSL_GZIP} ${output}
        DEPENDS ${source}
        COMMENT "Manual page ${page}"
        VERBATIM)
    list(APPEND VSL_MAN_OUTPUTS ${output})
endforeach()
add_custom_target(vsl_manpages ALL DEPENDS ${VSL_MAN_OUTPUTS})

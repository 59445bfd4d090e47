# Run by CPack after it has made the Windows zip and before it copies it out and writes its
# checksum (CPACK_POST_BUILD_SCRIPTS): the zip rewritten with fixed entries (cmake/fixed_zip.py),
# since CPack's own zip dates its entries in the builder's time zone and names the builder's
# user.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    execute_process(COMMAND ${CPACK_CALLTRIM_PYTHON} ${CPACK_CALLTRIM_FIXED_ZIP} ${package}
                            ${CPACK_CALLTRIM_SOURCE_DATE_EPOCH}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

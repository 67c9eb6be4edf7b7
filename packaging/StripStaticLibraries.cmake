# Run by CPack on the staged files before it packs them: the static library
# keeps its symbols and loses its debug sections, as in Debian's own -dev
# packages (CPACK_STRIP_FILES strips programs and shared libraries only).
file(GLOB_RECURSE archives "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.a")
foreach(archive IN LISTS archives)
    execute_process(COMMAND ${CPACK_PICTAVO_STRIP} --strip-debug ${archive}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

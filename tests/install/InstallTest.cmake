# Installs the build into a scratch prefix, as a user would, then builds and
# runs programs outside the project against it: with find_package(Kestrix)
# (shared and static library) and with pkg-config.
#
# -D BUILD_DIR        the project's build folder
# -D WORK_DIR         scratch folder, emptied first
# -D CONSUMER_DIR     the consumer project
# -D SAMPLE           a JPEG whose IPTC holds the city and keywords below
# -D VERSION          the project's version
# -D LIBDIR, MANDIR   the install folders, relative to the prefix
# -D CXX              the compiler; CXX_FLAGS extra flags (sanitizers)
# -D LAUNCHER         compiler launcher (ccache), may be empty
# -D DESKTOP          1 when the desktop program is built

# What exiftool reads from the sample: Make "Pictavo", Model "Sample Camera" (EXIF IFD0);
# City "Zürich", Keywords "lake, mountains" (IPTC).
set(expected "Make: Pictavo\nModel: Sample Camera\nCity: Zürich\nKeywords: lake mountains\n")

function(run)
    cmake_parse_arguments(RUN "" "OUTPUT" "COMMAND" ${ARGN})
    execute_process(COMMAND ${RUN_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        list(JOIN RUN_COMMAND " " shown)
        message(FATAL_ERROR "failed (${status}): ${shown}\n${out}\n${err}")
    endif()
    if(RUN_OUTPUT)
        set(${RUN_OUTPUT} "${out}" PARENT_SCOPE)
    endif()
endfunction()

function(expect_output program)
    run(COMMAND ${program} ${SAMPLE} OUTPUT out)
    if(NOT out STREQUAL expected)
        message(FATAL_ERROR "${program} printed\n${out}\nexpected\n${expected}")
    endif()
    message(STATUS "ok: ${program}")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(installed bin/pictavo-cli ${MANDIR}/man1/pictavo-cli.1.gz include/kestrix/IPTC.h
        include/kestrix/iptc/IPTCData.h ${LIBDIR}/libkestrix_exif.a ${LIBDIR}/libkestrix_exif.so
        ${LIBDIR}/pkgconfig/kestrix-exif.pc ${LIBDIR}/cmake/Kestrix/KestrixConfig.cmake)
    if(NOT EXISTS ${prefix}/${installed})
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()
set(programs pictavo-cli)
if(DESKTOP)
    list(APPEND programs pictavo)
    foreach(installed ${MANDIR}/man1/pictavo.1.gz share/applications/pictavo.desktop
            share/icons/hicolor/128x128/apps/pictavo.png)
        if(NOT EXISTS ${prefix}/${installed})
            message(FATAL_ERROR "not installed: ${installed}")
        endif()
    endforeach()
endif()
# --version needs no display, also from the desktop program.
foreach(program IN LISTS programs)
    run(COMMAND ${prefix}/bin/${program} --version OUTPUT version)
    if(NOT version STREQUAL "${program} ${VERSION}\n")
        message(FATAL_ERROR "${program} --version printed '${version}'")
    endif()
endforeach()

# find_package(Kestrix): the prefix is all the consumer is told.
set(consumer_build ${WORK_DIR}/cmake-consumer)
run(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${consumer_build} -G Ninja
            -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
            -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_CXX_FLAGS=${CXX_FLAGS}
            -DEXPECTED_VERSION=${VERSION})
run(COMMAND ${CMAKE_COMMAND} --build ${consumer_build})
expect_output(${consumer_build}/read-metadata-shared)
expect_output(${consumer_build}/read-metadata-static)

# pkg-config: the flags it prints are all the compiler is told.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(COMMAND pkg-config --modversion kestrix-exif OUTPUT pc_version)
if(NOT pc_version STREQUAL "${VERSION}\n")
    message(FATAL_ERROR "pkg-config --modversion kestrix-exif printed '${pc_version}'")
endif()
run(COMMAND pkg-config --cflags --libs kestrix-exif OUTPUT pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(extra_flags UNIX_COMMAND "${CXX_FLAGS}")
set(pc_program ${WORK_DIR}/read-metadata-pkgconfig)
run(COMMAND ${LAUNCHER} ${CXX} -std=c++20 ${extra_flags} ${CONSUMER_DIR}/ReadMetadata.cpp
            -o ${pc_program} ${pc_flags})
set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
expect_output(${pc_program})

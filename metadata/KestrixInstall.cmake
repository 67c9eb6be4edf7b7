# Installs the library for other programs: the public headers, the static and
# the shared library, a CMake package (find_package(Kestrix CONFIG) gives
# Kestrix::exif) and a pkg-config file (kestrix-exif).
#
# Components, one Debian package each: KestrixLibrary holds what a program
# linked with the shared library needs at run time, KestrixDevelopment what a
# developer builds with.
include(CMakePackageConfigHelpers)

set(KESTRIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kestrix)

install(DIRECTORY include/kestrix
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT KestrixDevelopment
        FILES_MATCHING PATTERN "*.h")
install(TARGETS kestrix_exif_shared
        EXPORT KestrixTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
                COMPONENT KestrixLibrary
                NAMELINK_COMPONENT KestrixDevelopment)
install(TARGETS kestrix_exif
        EXPORT KestrixTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT KestrixDevelopment)
install(EXPORT KestrixTargets
        NAMESPACE Kestrix::
        DESTINATION ${KESTRIX_CMAKE_DIR}
        COMPONENT KestrixDevelopment)

configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/KestrixConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/KestrixConfig.cmake
    INSTALL_DESTINATION ${KESTRIX_CMAKE_DIR})
# Before 1.0 a new minor version may break the API, so only the same minor
# version satisfies a request.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/KestrixConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/KestrixConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/KestrixConfigVersion.cmake
        DESTINATION ${KESTRIX_CMAKE_DIR}
        COMPONENT KestrixDevelopment)

# The pkg-config file names the install folders, so it is written when the
# install runs: `cmake --install --prefix` and packaging put it where it lands.
# Folders inside the prefix are written as ${prefix}/..., as is usual.
set(KESTRIX_PC_TEMPLATE ${CMAKE_CURRENT_SOURCE_DIR}/kestrix-exif.pc.in)
set(KESTRIX_PC_STAGING ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/kestrix-exif.pc)
install(CODE "
    set(KESTRIX_VERSION \"${PROJECT_VERSION}\")
    cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE KESTRIX_PREFIX)
    set(KESTRIX_LIBDIR [[${CMAKE_INSTALL_LIBDIR}]])
    set(KESTRIX_INCLUDEDIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
    foreach(folder KESTRIX_LIBDIR KESTRIX_INCLUDEDIR)
        if(IS_ABSOLUTE \"\${\${folder}}\")
            set(\${folder}_PC \"\${\${folder}}\")
        else()
            set(\${folder}_PC \"\\\${prefix}/\${\${folder}}\")
        endif()
        cmake_path(ABSOLUTE_PATH \${folder} BASE_DIRECTORY \"\${KESTRIX_PREFIX}\" NORMALIZE)
    endforeach()
    configure_file([[${KESTRIX_PC_TEMPLATE}]] [[${KESTRIX_PC_STAGING}]] @ONLY)
    file(INSTALL DESTINATION \"\${KESTRIX_LIBDIR}/pkgconfig\" TYPE FILE
         FILES [[${KESTRIX_PC_STAGING}]])
" COMPONENT KestrixDevelopment)

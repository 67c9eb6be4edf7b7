# The Debian packages, built by `make package` (cpack -G DEB in a build
# configured for /usr). One package per install component:
#   pictavo                 the programs, their manual pages, the desktop entry
#   libkestrix-exif<soname> the shared library
#   libkestrix-exif-dev     headers, static library, CMake package, pkg-config
# Run-time dependencies come from dpkg-shlibdeps. The program's package has no
# maintainer scripts: dpkg's triggers update the desktop and icon caches, so
# installing it writes nothing besides its own files. The library's package
# refreshes the loader's cache (ldconfig), as every shared library does.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pictavo)
set(CPACK_PACKAGE_VENDOR "Pictavo")
set(PICTAVO_PACKAGE_MAINTAINER "Pictavo developers <pictavo@example.org>"
    CACHE STRING "The Maintainer field of the Debian packages")
set(CPACK_PACKAGE_CONTACT ${PICTAVO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The install scripts then see the final prefix (the pkg-config file names it)
# and DESTDIR points at the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PICTAVO_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripStaticLibraries.cmake)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Pictavo KestrixLibrary KestrixDevelopment)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(KESTRIX_SONAME_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})

set(CPACK_DEBIAN_PICTAVO_PACKAGE_NAME pictavo)
# Qt loads its platform plugins (xcb, wayland) at run time, so dpkg-shlibdeps
# cannot see them; without them the window cannot open.
if(TARGET pictavo)
    set(CPACK_DEBIAN_PICTAVO_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
set(CPACK_COMPONENT_PICTAVO_DESCRIPTION
    "Stamps chosen EXIF, IPTC and XMP values into JPEG, TIFF and PSD files\n\
Pictavo writes a chosen set of metadata values into many photos at once,\n\
without touching their image data. This package holds the desktop program\n\
pictavo and the command-line tool pictavo-cli, with their manual pages.")

set(CPACK_DEBIAN_KESTRIXLIBRARY_PACKAGE_NAME libkestrix-exif${KESTRIX_SONAME_VERSION})
set(CPACK_DEBIAN_KESTRIXLIBRARY_PACKAGE_SECTION libs)
# A shlibs file, so that packages built against the library depend on this
# version or a later one, and the loader's cache refreshed by dpkg's trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_KESTRIXLIBRARY_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/libkestrix-exif/triggers)
set(CPACK_COMPONENT_KESTRIXLIBRARY_DESCRIPTION
    "EXIF, IPTC and XMP metadata of JPEG, TIFF and PSD files (library)\n\
Kestrix reads and writes the metadata of JPEG, TIFF and Photoshop files\n\
without touching their image data. This package holds the shared library.")

set(CPACK_DEBIAN_KESTRIXDEVELOPMENT_PACKAGE_NAME libkestrix-exif-dev)
set(CPACK_DEBIAN_KESTRIXDEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_KESTRIXDEVELOPMENT_DEPENDS KestrixLibrary)
# The static library needs the headers and libraries of its dependencies.
set(CPACK_DEBIAN_KESTRIXDEVELOPMENT_PACKAGE_DEPENDS "libxml2-dev, libturbojpeg0-dev, libssl-dev")
set(CPACK_COMPONENT_KESTRIXDEVELOPMENT_DESCRIPTION
    "EXIF, IPTC and XMP metadata of JPEG, TIFF and PSD files (development)\n\
Kestrix reads and writes the metadata of JPEG, TIFF and Photoshop files\n\
without touching their image data. This package holds the C++20 headers,\n\
the static library, the CMake package (find_package(Kestrix)) and the\n\
pkg-config file (kestrix-exif).")

include(CPack)

# The Debian package of the installed bundle (scripts/package runs CPack with this). It installs
# under /usr: /usr/bin/corvanto, /usr/lib/libKestiFFmpeg.so.1, /usr/lib/corvanto/, the desktop
# entry, icon, metainfo and /usr/lib/systemd/user/corvanto.service.
set(CORVANTO_PACKAGE_MAINTAINER "Corvanto maintainers <corvanto@kesti.com>"
    CACHE STRING "the Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvanto)
set(CPACK_PACKAGE_VENDOR Kesti)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Videos of this computer for the TVs and phones of the local network")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvanto lists the videos of this computer with their posters, streams them with seeking,\nserves the subtitle files beside them and announces the computer on the local network.\nIt runs with a window or headless as a systemd user service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVANTO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Library dependencies come from the binaries; lsof is a program the media service starts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS lsof)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CORVANTO_BUNDLE_LIB})

include(CPack)

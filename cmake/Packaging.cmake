# The Debian package of the installed bundle (scripts/package runs CPack with this). It installs
# under /usr: /usr/bin/corvanto, /usr/lib/corvanto/ (resources and the private
# libKestiFFmpeg.so.1), the desktop entry, icon, metainfo, /usr/lib/systemd/user/corvanto.service
# and the copyright and changelog that Debian's policy asks of every package.
set(CORVANTO_PACKAGE_MAINTAINER "Corvanto maintainers <corvanto@kesti.com>"
    CACHE STRING "the Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvanto)
set(CPACK_PACKAGE_VENDOR Kesti)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Videos of this computer for the TVs and phones of the local network")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvanto lists the videos of this computer with their posters, streams them\nwith seeking, serves the subtitle files beside them, shares them with TVs\n(UPnP/DLNA) and announces the computer on the local network. It runs with a\nwindow or headless as a systemd user service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVANTO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Library dependencies come from the binaries; lsof is a program the media service starts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS lsof)
# A private library: no shlibs file, no ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CORVANTO_BUNDLE_LIB})

# Every package carries its copyright and, being native, its changelog, compressed as Debian's
# policy asks (gzip -9n: no name or time inside, so the same input gives the same file).
set(corvanto_changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${corvanto_changelog} @ONLY)
add_custom_command(OUTPUT ${corvanto_changelog}.gz
  COMMAND gzip -9nkf ${corvanto_changelog}
  DEPENDS ${corvanto_changelog}
  COMMENT "Compressing the Debian changelog")
add_custom_target(corvanto_changelog ALL DEPENDS ${corvanto_changelog}.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${corvanto_changelog}.gz DESTINATION share/doc/corvanto)

include(CPack)

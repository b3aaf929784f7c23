# The Debian package "zandrel" (cpack -G DEB in the build folder, or scripts/package.sh): everything the
# install rules put under /usr, with its dependencies worked out from the programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zandrel)
set(CPACK_PACKAGE_VENDOR "The Zandrel developers")
set(CPACK_PACKAGE_CONTACT "Zandrel developers <developers@zandrel.example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "feed reader and news ticker")
# Debian wants the lines of the long description within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Zandrel keeps channels (RSS, RDF and Atom feeds, and web pages turned into
headlines by rule sets) in a library of nested folders, refreshes them on
demand or on a schedule, and shows them in a three-pane window, a tray icon
and a small news ticker window. It opens feed: and rss: links and imports
OPML and channel files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zandrel.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Links are opened with xdg-open (or gio open); the library's files are found in the XDG folders.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian's documentation files: the copyright notice and the package's change log.
set(ZANDREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${ZANDREL_DOC_DIR})
set(ZANDREL_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in ${ZANDREL_CHANGELOG} @ONLY)
add_custom_command(OUTPUT ${ZANDREL_CHANGELOG}.gz
                   COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${ZANDREL_CHANGELOG} ${ZANDREL_CHANGELOG}.gz
                   DEPENDS ${ZANDREL_CHANGELOG} VERBATIM)
add_custom_target(zandrel_changelog ALL DEPENDS ${ZANDREL_CHANGELOG}.gz)
install(FILES ${ZANDREL_CHANGELOG}.gz DESTINATION ${ZANDREL_DOC_DIR})

include(CPack)

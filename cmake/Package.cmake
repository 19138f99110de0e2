# `cpack -G DEB` in the build folder: a Debian package of the program, ntaxdb, the
# desktop entry and the icons (the window description, the glyphs and the translations
# are compiled into the program). Run-time libraries are found by dpkg-shlibdeps; what
# the program loads by name (the embedded engine, Qt's display plugins) is listed here.
include(GNUInstallDirs)

install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian wants the change log and the manual pages compressed the reproducible way.
foreach(doc changelog morvane.1 ntaxdb.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/cmake/package/${doc} > ${CMAKE_BINARY_DIR}/package/${doc}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/package/${doc} VERBATIM)
  list(APPEND MORVANE_PACKAGE_DOCS ${CMAKE_BINARY_DIR}/package/${doc}.gz)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${MORVANE_PACKAGE_DOCS})
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/package/morvane.1.gz ${CMAKE_BINARY_DIR}/package/ntaxdb.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Morvane maintainers")
set(CPACK_PACKAGE_CONTACT "Morvane maintainers <maintainers@users.noreply.c-seed-33d39bc6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maintain the tax categories of a Firebird database")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop program for the back office of a trading business: one window\n"
    "lists the tax categories (the table NTAX_ITEM) of a Firebird database and\n"
    "edits them, every saved or deleted category written to the database at\n"
    "once. ntaxdb creates the database, its connection entry and clerk accounts.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME morvane)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by name at run time: the embedded engine (a database file opened directly),
# the X11 display plugin, and the font the window's texts are drawn in. The font is a
# dependency, not a recommendation: without a font holding Traditional Chinese every
# label, caption and category name is drawn as boxes, and a desktop installed without
# recommended packages would be unusable. Qt's own translations are a dependency for the
# same reason: without them the dialogs' standard buttons (OK, Cancel, Yes, No) are
# English in a Chinese window. The password store's client library loads
# libsecret by name; the store itself (a secret service) comes with the desktop, and
# without one the program asks for a server's password at every start.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, qt6-qpa-plugins, fonts-arphic-uming, qt6-translations-l10n, libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(${CMAKE_SOURCE_DIR}/cmake/KitPackage.cmake)
include(CPack)

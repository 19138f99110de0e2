# The button kit's Debian packages beside the program's (included by Package.cmake
# before CPack): libmorvanekit-buttons1 holds the shared library, and
# libmorvanekit-buttons-dev its headers and CMake package (find_package(MorvaneKit)).
# The program's own files make the component without a name, still packaged as
# morvane.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified kit kit-dev)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME morvane)
# CPack puts the one package summary before every package's description: each
# package's description carries its own summary line instead.
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
# The library's packages get the program's copyright and change log, under their
# own names.
foreach(kit_package kit:libmorvanekit-buttons1 kit-dev:libmorvanekit-buttons-dev)
  string(REPLACE ":" ";" kit_package ${kit_package})
  list(GET kit_package 0 kit_component)
  list(GET kit_package 1 kit_name)
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${kit_name} COMPONENT ${kit_component})
endforeach()
# The library's package says what it holds (shlibs) and has ld.so's cache renewed.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_KIT_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/package/kit/triggers)

set(CPACK_DEBIAN_KIT_PACKAGE_NAME libmorvanekit-buttons1)
set(CPACK_DEBIAN_KIT_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_KIT_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_KIT_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_KIT_PACKAGE_SUGGESTS "")
set(CPACK_DEBIAN_KIT_DESCRIPTION
    "data-aware toolbar buttons for Qt item models\n"
    "First, previous, next, last, new, delete, edit, save, cancel and refresh\n"
    "buttons bound to a QDataWidgetMapper or a view's current row over any\n"
    "QAbstractItemModel (QSqlTableModel first of all). They enable themselves\n"
    "from the data's state and say why they are disabled, in six languages.")
string(REPLACE ";" "" CPACK_DEBIAN_KIT_DESCRIPTION "${CPACK_DEBIAN_KIT_DESCRIPTION}")

set(CPACK_DEBIAN_KIT-DEV_PACKAGE_NAME libmorvanekit-buttons-dev)
set(CPACK_DEBIAN_KIT-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_KIT-DEV_PACKAGE_DEPENDS
    "libmorvanekit-buttons1 (= ${CPACK_PACKAGE_VERSION}), qt6-base-dev, libqt6sql6, libc6")
# Its Designer plugin needs the library of the package above, which dpkg-shlibdeps
# cannot see from here: the dependencies are written out.
set(CPACK_DEBIAN_KIT-DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_KIT-DEV_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_KIT-DEV_PACKAGE_SUGGESTS "")
set(CPACK_DEBIAN_KIT-DEV_DESCRIPTION
    "data-aware toolbar buttons for Qt item models (development files)\n"
    "The headers and the CMake package of the MorvaneKit button kit:\n"
    "find_package(MorvaneKit) gives the target MorvaneKit::Buttons. With a\n"
    "plugin that puts the buttons in Qt Designer's widget box.")
string(REPLACE ";" "" CPACK_DEBIAN_KIT-DEV_DESCRIPTION "${CPACK_DEBIAN_KIT-DEV_DESCRIPTION}")

# The Debian package, built by `cpack` in the build directory (scripts/package.sh).
# Its dependencies are worked out by dpkg-shlibdeps from the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quiver)
set(CPACK_PACKAGE_VENDOR Fernhollow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "archive manager for the resource containers of classic games")
set(CPACK_PACKAGE_DESCRIPTION
  "Quiver opens, browses, extracts and changes the resource containers of classic\n"
  "games: GOB and LFD (Dark Forces), LAB (Outlaws), GOB 2.0 in .gob and .goo files\n"
  "(Jedi Knight), WAD (Doom, read only) and PAK (Quake). It keeps every format\n"
  "exact and keeps the previous version of a changed container as a backup.\n"
  "\n"
  "The package holds the window, quiver, and the command-line tool quiver-cli for\n"
  "scripts and continuous integration.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Fernhollow <quiver@fernhollow.invalid>")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open hands extracted entries to their programs; update-desktop-database lists
# Quiver among the programs for its types where no desktop environment brought it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

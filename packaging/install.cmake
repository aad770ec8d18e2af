# Installation in the usual layout (make install, make uninstall) and the Debian package
# built from the same rules (make deb). Included at the end of the top-level CMakeLists.txt.
include(GNUInstallDirs)

# Directories 755 whatever the umask of the one who installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS korvan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/korvan.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES completions/korvan.bash RENAME korvan
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES completions/_korvan DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The rest of docs/ beside the README; the manual page is installed above.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} PATTERN "*.[1-9]" EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "korvan developers <dev@korvan.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "solver for hierarchically structured decision problems")
set(CPACK_PACKAGE_DESCRIPTION
    "korvan reads a decision problem from a plain-text file: levels of nodes
(a goal or criteria on top, alternatives at the bottom) and each parent's
pairwise preferences among its children. It turns each level's preferences
into a flow on a graph, solves every connected component for least-squares
potentials, and prints the resulting weights of every level together with
an inconsistency index.
It also solves restrictions to a sub-hierarchy, aggregation by criteria,
dual hierarchies and the joint result of a group of decision makers.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian's own files (changelog, compressed manual page, lintian override) are added to
# the staged tree by this script; an ordinary install has no use for them.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian_files.cmake)
set(CPACK_KORVAN_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_KORVAN_STATIC_BINARY OFF)
if(KORVAN_STATIC AND NOT (KORVAN_SANITIZE OR KORVAN_FUZZ))
  set(CPACK_KORVAN_STATIC_BINARY ON)
endif()
include(CPack)

# Run by CPack on the staged tree before the Debian package is made: adds the files a
# Debian package carries and an ordinary install does not (the changelog, the lintian
# override of the deliberate static link) and compresses the manual pages.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(source "${CPACK_KORVAN_SOURCE_DIR}/packaging")

# CPack stages with DESTDIR set, so files are placed by copying, not by file(INSTALL).
function(add_file from to)
  get_filename_component(dir "${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${from}" "${to}")
  file(CHMOD "${to}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# gzip without name and time stamp, so that the same input gives the same package.
function(gzip_file path)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${path} failed")
  endif()
endfunction()

file(GLOB pages "${root}/share/man/man*/*.[1-9]")
foreach(page IN LISTS pages)
  gzip_file("${page}")
endforeach()

set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
configure_file("${source}/changelog.Debian.in" "${doc}/changelog.Debian" @ONLY)
file(CHMOD "${doc}/changelog.Debian" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_file("${doc}/changelog.Debian")

if(CPACK_KORVAN_STATIC_BINARY)
  add_file("${source}/lintian-overrides" "${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
endif()

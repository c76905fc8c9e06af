# Per-package settings, read by CPack for each generator in turn.
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build)

# Fails unless BINARY is static: no program interpreter and no dynamic
# segment, so that `objdump -T` finds it no dynamic object. The segments'
# types are read, which readelf does not translate.
function(lgscan_require_static binary why)
  execute_process(COMMAND ${CPACK_LGSCAN_READELF} --program-headers --wide ${binary}
    OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
  if(failed OR NOT headers MATCHES "LOAD")
    message(FATAL_ERROR "cannot read the program headers of ${binary}")
  endif()
  if(headers MATCHES "(^|\n) *(INTERP|DYNAMIC) ")
    message(FATAL_ERROR "${binary} is linked dynamically: ${why}")
  endif()
endfunction()

if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Everything but the licence component: Debian wants the licence in the
  # copyright file alone (lintian: extra-license-file). The program is the
  # dynamic one of a native build, made for this system (dpkg-shlibdeps
  # names what it needs), or the static one of a cross build.
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} lgscan Unspecified / ${build} lgscan program /)
  # A cross build's package: dpkg-shlibdeps knows the host's libraries only,
  # so the toolchain files link lgscan static. Its package depends on
  # nothing and carries the lintian override that a static binary needs.
  if(CPACK_LGSCAN_STATIC_PROGRAM)
    lgscan_require_static(${CPACK_LGSCAN_BINARY} "its package cannot say what it needs")
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${build} lgscan lintian /)
  endif()
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  # The archive: the static binary, the documents and the licence.
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} lgscan Unspecified / ${build} lgscan licence /
    ${build} lgscan ${CPACK_LGSCAN_ARCHIVE_COMPONENT} /)
  lgscan_require_static(${CPACK_LGSCAN_ARCHIVE_BINARY} "an archive cannot say what it needs")
endif()

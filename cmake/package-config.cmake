# Per-package settings, read by CPack for each generator in turn.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Everything but the licence component: Debian wants the licence in the
  # copyright file alone (lintian: extra-license-file).
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build)
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} lgscan Unspecified /)
  # A cross build's package: dpkg-shlibdeps knows the host's libraries only,
  # so the toolchain files link lgscan static. Its package depends on
  # nothing and carries the lintian override that a static binary needs.
  if(CPACK_LGSCAN_CROSS_READELF)
    execute_process(COMMAND ${CPACK_LGSCAN_CROSS_READELF} --dynamic ${CPACK_LGSCAN_BINARY}
      OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot read ${CPACK_LGSCAN_BINARY}")
    endif()
    if(dynamic MATCHES "\\(NEEDED\\)")
      message(FATAL_ERROR "${CPACK_LGSCAN_BINARY} is linked dynamically: its package cannot say what it needs")
    endif()
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${build} lgscan lintian /)
  endif()
endif()

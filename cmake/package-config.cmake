# Per-package settings, read by CPack for each generator in turn.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Everything but the licence component: Debian wants the licence in the
  # copyright file alone (lintian: extra-license-file).
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build)
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} lgscan Unspecified /)
  # A cross build's package: dpkg-shlibdeps knows the host's libraries only,
  # so the dependency is read off the binary itself. It links the C++
  # runtime in and needs of the C library the newest symbol version that it
  # uses.
  if(CPACK_LGSCAN_CROSS_READELF)
    execute_process(COMMAND ${CPACK_LGSCAN_CROSS_READELF} --dyn-syms -W ${CPACK_LGSCAN_BINARY}
      OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot read the symbols of ${CPACK_LGSCAN_BINARY}")
    endif()
    string(REGEX MATCHALL "@GLIBC_[0-9.]+" versions "${symbols}")
    set(newest 2.0)
    foreach(version IN LISTS versions)
      string(REPLACE "@GLIBC_" "" version "${version}")
      if(version VERSION_GREATER newest)
        set(newest ${version})
      endif()
    endforeach()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
  endif()
endif()

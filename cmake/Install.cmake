# Install rules: the programs, their manual page, the app-defaults files, the
# desktop entries and the icon; the widget's library, headers, pkg-config and
# CMake files and manual page.  `cmake --install BUILD` honours DESTDIR and
# --prefix; the directories follow GNUInstallDirs (cmake/InstallDirs.cmake).

set(tallyrod_programs tallyrod)
if(TARGET tallyrodm)
  list(APPEND tallyrod_programs tallyrodm)
endif()
install(TARGETS ${tallyrod_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${TALLYROD_MAN1} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/appdefaults/Abacus ${PROJECT_SOURCE_DIR}/appdefaults/Abacus-color
        DESTINATION ${tallyrod_appdefaultdir})
install(FILES ${TALLYROD_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(program IN LISTS tallyrod_programs)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()
if(TARGET tallyrodm)
  # One page serves both programs: tallyrodm.1 is a link to tallyrod.1.
  if(IS_ABSOLUTE ${CMAKE_INSTALL_MANDIR})
    set(tallyrod_man1 "${CMAKE_INSTALL_MANDIR}/man1")
  else()
    set(tallyrod_man1 "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1")
  endif()
  install(CODE "
    set(link \"\$ENV{DESTDIR}${tallyrod_man1}/tallyrodm.1\")
    message(STATUS \"Installing: \${link}\")
    file(CREATE_LINK tallyrod.1 \${link} SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"${tallyrod_man1}/tallyrodm.1\")")
endif()

# ---- libtallyrod

# libtallyrod.so.1.0.0 with its links libtallyrod.so.1 (the SONAME) and
# libtallyrod.so (for linking); the headers as <tallyrod/Abacus.h> and
# <tallyrod/AbacusP.h>.
install(TARGETS tallyrod_library EXPORT tallyrodTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${TALLYROD_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tallyrod)
install(FILES ${TALLYROD_MAN3} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)

# pkg-config: the directories relative to ${prefix} where they are under it,
# so that PKG_CONFIG_SYSROOT_DIR and a changed prefix variable apply.
foreach(dir LIBDIR INCLUDEDIR)
  if(CMAKE_INSTALL_FULL_${dir} MATCHES "^${CMAKE_INSTALL_PREFIX}/(.*)$")
    set(tallyrod_pc_value "\${prefix}/${CMAKE_MATCH_1}")
  else()
    set(tallyrod_pc_value "${CMAKE_INSTALL_FULL_${dir}}")
  endif()
  string(TOLOWER ${dir} name)
  set(tallyrod_pc_${name} ${tallyrod_pc_value})
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tallyrod.pc.in ${PROJECT_BINARY_DIR}/tallyrod.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tallyrod.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The CMake package: find_package(tallyrod) gives the target tallyrod::abacus.
include(CMakePackageConfigHelpers)
set(tallyrod_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/tallyrod)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/tallyrodConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tallyrodConfig.cmake INSTALL_DESTINATION ${tallyrod_cmakedir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tallyrodConfigVersion.cmake
  VERSION ${TALLYROD_LIBRARY_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tallyrodConfig.cmake ${PROJECT_BINARY_DIR}/tallyrodConfigVersion.cmake
        DESTINATION ${tallyrod_cmakedir})
install(EXPORT tallyrodTargets NAMESPACE tallyrod:: DESTINATION ${tallyrod_cmakedir})

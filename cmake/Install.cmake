# Install rules: the programs, the manual pages, the app-defaults files, the
# desktop entries and the icon.  `cmake --install BUILD` honours DESTDIR and
# --prefix; the directories follow GNUInstallDirs.
include(GNUInstallDirs)

# The app-defaults directory is xt's own (pkg-config's appdefaultdir), moved
# under the install prefix: for the prefix /usr that is where the toolkit
# looks by itself; under another prefix XFILESEARCHPATH has to name it.
set(TALLYROD_APPDEFAULTDIR "" CACHE PATH
    "Where the app-defaults files go (empty: xt's appdefaultdir under the install prefix)")
if(TALLYROD_APPDEFAULTDIR)
  set(tallyrod_appdefaultdir ${TALLYROD_APPDEFAULTDIR})
else()
  pkg_get_variable(tallyrod_xt_appdefaultdir xt appdefaultdir)
  pkg_get_variable(tallyrod_xt_prefix xt prefix)
  if(tallyrod_xt_appdefaultdir MATCHES "^/etc/(.*)$")
    # GNUInstallDirs' rule for sysconfdir: /etc beside /usr, etc under any other prefix.
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
      set(tallyrod_appdefaultdir /etc/${CMAKE_MATCH_1})
    else()
      set(tallyrod_appdefaultdir ${CMAKE_INSTALL_SYSCONFDIR}/${CMAKE_MATCH_1})
    endif()
  elseif(tallyrod_xt_prefix AND tallyrod_xt_appdefaultdir MATCHES "^${tallyrod_xt_prefix}/(.*)$")
    set(tallyrod_appdefaultdir ${CMAKE_MATCH_1})
  else()
    set(tallyrod_appdefaultdir ${CMAKE_INSTALL_DATADIR}/X11/app-defaults)
  endif()
endif()
if(IS_ABSOLUTE ${tallyrod_appdefaultdir})
  set(TALLYROD_APPDEFAULTDIR_FULL ${tallyrod_appdefaultdir})
else()
  set(TALLYROD_APPDEFAULTDIR_FULL ${CMAKE_INSTALL_PREFIX}/${tallyrod_appdefaultdir})
endif()
message(STATUS "App-defaults files go to ${TALLYROD_APPDEFAULTDIR_FULL}")

# The icon (built from the programs' icon picture) and the manual page, which
# names the installed app-defaults directory.
add_subdirectory(${PROJECT_SOURCE_DIR}/desktop ${PROJECT_BINARY_DIR}/desktop)
configure_file(${PROJECT_SOURCE_DIR}/doc/tallyrod.man ${PROJECT_BINARY_DIR}/doc/tallyrod.1 @ONLY)

set(tallyrod_programs tallyrod)
if(TARGET tallyrodm)
  list(APPEND tallyrod_programs tallyrodm)
endif()
install(TARGETS ${tallyrod_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_BINARY_DIR}/doc/tallyrod.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/appdefaults/Abacus ${PROJECT_SOURCE_DIR}/appdefaults/Abacus-color
        DESTINATION ${tallyrod_appdefaultdir})
install(FILES ${TALLYROD_ICON_PNG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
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

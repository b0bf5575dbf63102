# Where the files go: GNUInstallDirs' directories, and the app-defaults
# directory, which the manual page names.  Included before the directories
# that build those files; cmake/Install.cmake has the install rules.
include(GNUInstallDirs)

# The app-defaults directory is xt's own (pkg-config's appdefaultdir), moved
# under the install prefix: for the prefix /usr that is where the toolkit
# looks by itself; under another prefix XFILESEARCHPATH has to name it.
# -DTALLYROD_APPDEFAULTDIR (the top-level CMakeLists.txt) chooses another.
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

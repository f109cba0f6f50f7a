# Where an installed Jyx keeps its files, and the install() helpers the folders
# use. The packages (cmake/JyxPackage.cmake) are made from these install rules,
# one package per install COMPONENT:
#   program       -> jyx                the program, jyx-admin, pictures, fonts, data
#   recordserver  -> jyx-record-server  the record server and its systemd unit
#   demo          -> jyx-demo           the stand-ins for outside parties (tools/)
#
# Installed layout (paths below the install prefix /usr unless absolute):
#   lib/jyx/            programs and the private library libkavra.so (RUNPATH $ORIGIN)
#   share/jyx/          read-only data: image/, fonts/, data/ and the delivered
#                       content of the working folders (法律/...)
#   /etc/jyx/           installation settings (server.conf, cardreader.conf, ...)
#   /var/lib/jyx        the program directory at run time (JYX_HOME), made by the
#                       package's postinst: SysReg.db, the working folders, the
#                       scratch files, and links to share/jyx and /etc/jyx
include_guard(GLOBAL)

# The packages install below /usr; the launchers and maintainer scripts name
# the full paths.
set(JYX_INSTALL_PREFIX /usr)
set(JYX_INSTALL_LIBDIR lib/jyx)
set(JYX_INSTALL_DATADIR share/jyx)
set(JYX_INSTALL_FULL_LIBDIR ${JYX_INSTALL_PREFIX}/${JYX_INSTALL_LIBDIR})
set(JYX_INSTALL_FULL_DATADIR ${JYX_INSTALL_PREFIX}/${JYX_INSTALL_DATADIR})
set(JYX_INSTALL_CONFDIR /etc/jyx)
set(JYX_STATE_DIR /var/lib/jyx)

# The program's icon, drawn at build time by tools/make-pictures in the layout
# of an icon theme (NxN/apps/jyx.png).
set(JYX_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(JYX_ICON_SIZES 16 22 24 32 48 64 128 256)

# The working folders the program expects in its program directory (it never
# creates them itself). The build makes them under build/bin; the package's
# postinst makes them under /var/lib/jyx.
set(JYX_WORK_FOLDERS 导出文档 视频照片 法律 告知书 社区矫正笔录 社区矫正文书)
# Read-only folders of the program directory: installed under share/jyx and
# linked from the run-time program directory.
set(JYX_SHARED_FOLDERS image fonts)
# Installation settings read from the program directory: shipped as commented
# conffiles in /etc/jyx and linked from the run-time program directory.
set(JYX_SETTINGS_FILES server.conf cardreader.conf camera.conf dictation.conf print.conf signature.conf)

# Every install() of ours goes through these so each file names its package.
# jyx_install_program(TARGETS t...): programs and libraries of the jyx package,
#   in lib/jyx.
# jyx_install_standin(TARGETS t... [FILES f...]): a stand-in of an outside party;
#   it lands in the jyx-demo package only, in lib/jyx/demo (a folder of its own,
#   also so that CPack adds no ldconfig call for a private library). FILES
#   (examples of settings) go to share/doc/jyx-demo/examples.
set(JYX_INSTALL_DEMODIR ${JYX_INSTALL_LIBDIR}/demo)
set(JYX_INSTALL_FULL_DEMODIR ${JYX_INSTALL_PREFIX}/${JYX_INSTALL_DEMODIR})

function(jyx_install_program)
  cmake_parse_arguments(I "" "" "TARGETS" ${ARGN})
  jyx_install_private_targets(program ${JYX_INSTALL_LIBDIR} "$ORIGIN" ${I_TARGETS})
endfunction()

function(jyx_install_standin)
  cmake_parse_arguments(I "" "" "TARGETS;FILES" ${ARGN})
  jyx_install_private_targets(demo ${JYX_INSTALL_DEMODIR} "$ORIGIN:$ORIGIN/.." ${I_TARGETS})
  if(I_FILES)
    install(FILES ${I_FILES} DESTINATION share/doc/jyx-demo/examples COMPONENT demo)
  endif()
endfunction()

# Installed programs find libkavra.so through RUNPATH wherever the folder is;
# the build tree keeps its own absolute search path.
function(jyx_install_private_targets component destination runpath)
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${runpath}")
    install(TARGETS ${target}
      RUNTIME DESTINATION ${destination} COMPONENT ${component}
      LIBRARY DESTINATION ${destination} COMPONENT ${component})
  endforeach()
endfunction()

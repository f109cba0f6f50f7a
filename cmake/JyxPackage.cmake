# The Debian packages, made by CPack's DEB generator from the install rules:
#   cpack --config build/CPackConfig.cmake -B build/packages
# (scripts/package.sh). One package per install COMPONENT (cmake/JyxInstall.cmake);
# dependencies on libraries come from dpkg-shlibdeps, those the program needs
# only at run time are named here.
include_guard(GLOBAL)

set(JYX_PACKAGE_MAINTAINER "Jyx developers <jyx@example.org>" CACHE STRING
  "Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME jyx)
set(CPACK_PACKAGE_VENDOR "Jyx developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${JYX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${JYX_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program recordserver demo)
set(CPACK_COMPONENTS_GROUPING IGNORE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${JYX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libkavra.so is private to the packages (lib/jyx), found through $ORIGIN.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME jyx)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION misc)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "interview transcripts for law-enforcement officers
Jyx (笔录系统) writes, keeps and prints the transcripts of interviews: the
editor with templates, ID-card reading and read-aloud, print preview, PDF and
Word export, the records browser, and the jyx-admin tool.
.
The officers of group jyx share the program directory /var/lib/jyx: the
database SysReg.db, written at installation when none exists, and the
working folders. Removing the package keeps them; purging removes them.")
# Run-time needs that no linked library names: the faces the Chinese font
# names map onto, the Mandarin voice, the GStreamer elements the camera and
# sound recording build their pipelines from (base: conversions and test
# sources; good: v4l2src, pulsesrc, jpegdec; alsa: alsasrc; bad: asfmux;
# libav: the WMV and WMA encoders), Qt's Chinese texts for its own dialogs,
# and addgroup for the maintainer script. The Qt platform, image,
# multimedia and CUPS print plugins come with the Qt libraries linked.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS
  "adduser, fontconfig, fonts-noto-cjk, fonts-arphic-ukai, fonts-arphic-uming, espeak-ng-data, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-alsa, gstreamer1.0-plugins-bad, gstreamer1.0-libav, qt6-translations-l10n")
# catdoc reads the text of .doc letters (.docx is read by the program itself).
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "xdg-utils, catdoc")

set(CPACK_DEBIAN_RECORDSERVER_PACKAGE_NAME jyx-record-server)
set(CPACK_DEBIAN_RECORDSERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_RECORDSERVER_DESCRIPTION "record server for the Jyx transcript program
Receives the transcripts that Jyx uploads, serves the heading templates,
letters and downloads, and the raw file port. The systemd service
jyx-record-server is installed but not enabled.")

set(CPACK_DEBIAN_DEMO_PACKAGE_NAME jyx-demo)
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION misc)
# Depends on the jyx package of its own version (packaging/CPackProject.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/CPackProject.cmake)
set(CPACK_COMPONENT_DEMO_DESCRIPTION "stand-ins of outside parties for Jyx demonstrations
Plays the parties Jyx talks to on this machine, for tests, training and
demonstrations: the ID-card reader simulator, the card-reader program, the
fake speech engine, the signature service of the 10-inch signature pad, the
5-inch pad's program and the document camera's program.
Examples of the settings that point Jyx at them are in
/usr/share/doc/jyx-demo/examples.")

# --- documentation and maintainer scripts per package ----------------------------
string(TIMESTAMP JYX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(gen ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${gen}/debian/jyx)
find_program(JYX_GZIP gzip REQUIRED)
# A gzip file without name and time stamp, made at configure time.
function(jyx_gzip source target)
  execute_process(COMMAND ${JYX_GZIP} -9 -n -c ${source} OUTPUT_FILE ${target}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${source} failed")
  endif()
endfunction()

configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${gen}/changelog @ONLY)
jyx_gzip(${gen}/changelog ${gen}/changelog.gz)
foreach(package jyx jyx-record-server jyx-demo)
  if(package STREQUAL jyx)
    set(component program)
  elseif(package STREQUAL jyx-record-server)
    set(component recordserver)
  else()
    set(component demo)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${gen}/changelog.gz
    DESTINATION share/doc/${package} COMPONENT ${component})
endforeach()
foreach(page jyx.1 jyx-admin.1 jyx-record-server.8)
  jyx_gzip(${CMAKE_SOURCE_DIR}/packaging/man/${page} ${gen}/${page}.gz)
  string(REGEX MATCH "[0-9]$" section ${page})
  set(component program)
  if(page MATCHES "record-server")
    set(component recordserver)
  endif()
  install(FILES ${gen}/${page}.gz DESTINATION share/man/man${section} COMPONENT ${component})
endforeach()

list(JOIN JYX_WORK_FOLDERS " " JYX_WORK_FOLDERS_TEXT)
list(JOIN JYX_SHARED_FOLDERS " " JYX_SHARED_FOLDERS_TEXT)
list(JOIN JYX_SETTINGS_FILES " " JYX_SETTINGS_FILES_TEXT)
foreach(script postinst postrm)
  file(READ ${CMAKE_SOURCE_DIR}/packaging/debian/jyx/${script}.in text)
  string(REPLACE "@JYX_WORK_FOLDERS@" "${JYX_WORK_FOLDERS_TEXT}" text "${text}")
  string(REPLACE "@JYX_SHARED_FOLDERS@" "${JYX_SHARED_FOLDERS_TEXT}" text "${text}")
  string(REPLACE "@JYX_SETTINGS_FILES@" "${JYX_SETTINGS_FILES_TEXT}" text "${text}")
  file(CONFIGURE OUTPUT ${gen}/debian/jyx/${script} CONTENT "${text}" @ONLY)
  file(CHMOD ${gen}/debian/jyx/${script} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(conffiles "")
foreach(file ${JYX_SETTINGS_FILES})
  string(APPEND conffiles "${JYX_INSTALL_CONFDIR}/${file}\n")
endforeach()
file(WRITE ${gen}/debian/jyx/conffiles "${conffiles}")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_CONTROL_EXTRA
  ${gen}/debian/jyx/postinst ${gen}/debian/jyx/postrm ${gen}/debian/jyx/conffiles)
set(server ${CMAKE_SOURCE_DIR}/packaging/debian/jyx-record-server)
set(CPACK_DEBIAN_RECORDSERVER_PACKAGE_CONTROL_EXTRA
  ${server}/postinst ${server}/prerm ${server}/postrm ${server}/conffiles)

include(CPack)

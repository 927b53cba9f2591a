# Installing and packaging: `make package` builds the Debian packages vidora (the studio) and
# vidora-server (the companion server) from these rules, with CPack's DEB generator.
include(GNUInstallDirs)

set(VIDORA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(VIDORA_APP_ID org.example.Vidora)
set(VIDORA_GENERATED_DIR ${PROJECT_BINARY_DIR}/delivery)
file(MAKE_DIRECTORY ${VIDORA_GENERATED_DIR})
find_program(GZIP_PROGRAM gzip REQUIRED)

# A manual page: the output of a generator program, compressed as Debian wants it (no name or
# time in the gzip header, so the package is reproducible).
function(vidora_manual_page name generator component)
  set(page ${VIDORA_GENERATED_DIR}/${name}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${generator} > ${page}
    COMMAND ${GZIP_PROGRAM} -n -9 -f ${page}
    DEPENDS ${generator}
    COMMENT "Manual page ${name}(1)")
  add_custom_target(${name}_manpage ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

# The Debian changelog and copyright of a package, in its documentation folder.
function(vidora_package_docs package component readme)
  set(changelog ${VIDORA_GENERATED_DIR}/${package}.changelog)
  file(READ ${VIDORA_PACKAGING_DIR}/debian/changelog.in text)
  string(REPLACE "@PACKAGE@" "${package}" text "${text}")
  string(REPLACE "@VERSION@" "${PROJECT_VERSION}" text "${text}")
  file(WRITE ${changelog} "${text}")
  add_custom_command(OUTPUT ${changelog}.Debian.gz
    COMMAND ${GZIP_PROGRAM} -n -9 -c ${changelog} > ${changelog}.Debian.gz
    DEPENDS ${changelog})
  add_custom_target(${package}_changelog ALL DEPENDS ${changelog}.Debian.gz)
  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  install(FILES ${changelog}.Debian.gz DESTINATION ${docdir} RENAME changelog.gz COMPONENT ${component})
  install(FILES ${VIDORA_PACKAGING_DIR}/debian/copyright DESTINATION ${docdir} COMPONENT ${component})
  install(FILES ${readme} DESTINATION ${docdir} COMPONENT ${component})
endfunction()

if(VIDORA_BUILD_APP)
  install(TARGETS vidora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT studio)
  # The screenshot tour, for checking an installation headless; off PATH, so without a manual page.
  # It links the test doubles, so it is a package of its own (vidora-tour) that needs the studio's
  # assets; the studio never pulls it in.
  install(TARGETS vidora-tour RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vidora COMPONENT tour)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vidora/assets
          COMPONENT studio)

  add_executable(vidora-manpage ${VIDORA_PACKAGING_DIR}/man/StudioManPage.cpp
                 ${PROJECT_SOURCE_DIR}/src/app/Options.cpp ${PROJECT_SOURCE_DIR}/src/app/Options.h)
  target_include_directories(vidora-manpage PRIVATE ${PROJECT_SOURCE_DIR}/src/app)
  target_link_libraries(vidora-manpage PRIVATE Qt6::Core vidora_warnings)
  target_compile_definitions(vidora-manpage PRIVATE VIDORA_VERSION="${PROJECT_VERSION}")
  vidora_manual_page(vidora vidora-manpage studio)

  install(FILES ${VIDORA_PACKAGING_DIR}/desktop/${VIDORA_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT studio)
  configure_file(${VIDORA_PACKAGING_DIR}/desktop/${VIDORA_APP_ID}.metainfo.xml
                 ${VIDORA_GENERATED_DIR}/${VIDORA_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${VIDORA_GENERATED_DIR}/${VIDORA_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT studio)

  # The icon: the SVG, and the PNG sizes of the hicolor theme made from it.
  set(icon_svg ${VIDORA_PACKAGING_DIR}/icons/vidora.svg)
  set(icons_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${icon_svg} DESTINATION ${icons_dir}/scalable/apps RENAME ${VIDORA_APP_ID}.svg COMPONENT studio)
  find_program(RSVG_CONVERT rsvg-convert)
  if(RSVG_CONVERT)
    set(icon_pngs)
    foreach(size 16 24 32 48 64 128 256)
      set(png ${VIDORA_GENERATED_DIR}/icons/${size}/${VIDORA_APP_ID}.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VIDORA_GENERATED_DIR}/icons/${size}
        COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
        DEPENDS ${icon_svg})
      list(APPEND icon_pngs ${png})
      install(FILES ${png} DESTINATION ${icons_dir}/${size}x${size}/apps COMPONENT studio)
    endforeach()
    add_custom_target(vidora_icons ALL DEPENDS ${icon_pngs})
  else()
    message(STATUS "rsvg-convert not found: the icon is installed as SVG only")
  endif()
  vidora_package_docs(vidora studio ${PROJECT_SOURCE_DIR}/README.md)
  vidora_package_docs(vidora-tour tour ${PROJECT_SOURCE_DIR}/README.md)
endif()

if(VIDORA_BUILD_SERVER)
  install(TARGETS vidora-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  set(server_share ${CMAKE_INSTALL_DATADIR}/vidora-server)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/server/content/ DESTINATION ${server_share}/content COMPONENT server)
  if(EXISTS ${PROJECT_SOURCE_DIR}/server/web)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/server/web/ DESTINATION ${server_share}/web COMPONENT server)
  endif()
  # The background tracks of the web version: the same files as the studio's.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/sounds/ DESTINATION ${server_share}/sounds COMPONENT server
          FILES_MATCHING PATTERN "snd*.ogg")
  install(FILES ${VIDORA_PACKAGING_DIR}/systemd/vidora-server.service DESTINATION /lib/systemd/system
          COMPONENT server)
  install(FILES ${VIDORA_PACKAGING_DIR}/vidora-server.conf DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/vidora-server
          COMPONENT server)
  # nginx in front: https for the browser studio, and several processes behind one address.
  install(FILES ${VIDORA_PACKAGING_DIR}/nginx/vidora-server.conf DESTINATION ${server_share}/nginx COMPONENT server)
  vidora_manual_page(vidora-server vidora-server-manpage server)
  vidora_package_docs(vidora-server server ${PROJECT_SOURCE_DIR}/server/README.md)
endif()

# CPack: one Debian package per component.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vidora)
set(CPACK_PACKAGE_VENDOR "VIDORA")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "VIDORA <vidora@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL studio server)
if(VIDORA_BUILD_APP)
  list(APPEND CPACK_COMPONENTS_ALL tour)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.org/vidora")

set(CPACK_DEBIAN_STUDIO_PACKAGE_NAME vidora)
set(CPACK_DEBIAN_STUDIO_PACKAGE_SECTION education)
# What the shared libraries do not name: the QML modules, the platform plugins and the
# GStreamer plugins that play and record.
set(CPACK_DEBIAN_STUDIO_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtmultimedia, qml6-module-qtqml-workerscript, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qt6-qpa-plugins, gstreamer1.0-plugins-good, gstreamer1.0-plugins-base, gstreamer1.0-libav")
set(CPACK_DEBIAN_STUDIO_PACKAGE_RECOMMENDS "vidora-server, gnome-keyring")
set(CPACK_COMPONENT_STUDIO_DESCRIPTION
  "stop-motion animation studio for children and school classes\nA child points the camera at clay figures, taps the screen to capture each\nframe, sees the last frame as an onion skin over the live picture, plays the\nfilm back at 1 to 12 frames per second, records a voice track and picks\nbackground music. The film is sent to the school's VIDORA server, which\nrenders an MP4 or keeps it in the web version. The interface is in Danish.")

# The screenshot tour on the studio's own assets, for whoever checks an installation; a school
# installs vidora without it.
set(CPACK_DEBIAN_TOUR_PACKAGE_NAME vidora-tour)
set(CPACK_DEBIAN_TOUR_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TOUR_PACKAGE_DEPENDS "vidora (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_TOUR_DESCRIPTION
  "headless screenshot tour of the VIDORA studio\nWalks without a display through every page of the installed studio, on a\ntest-pattern camera and simulated devices, and writes a PNG of each page.\nFor checking an installation; not needed to make films.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME vidora-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION web)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "ffmpeg, adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "postgresql")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
  "companion server of the VIDORA stop-motion studio\nAccounts, online projects and the web version where exported films are\nplayed, edited and downloaded; renders films to MP4 with ffmpeg; serves the\ntutorial films. SQLite by default, PostgreSQL for several server processes.\nRuns as the systemd service vidora-server.")
set(server_control ${VIDORA_GENERATED_DIR}/server-control)
file(MAKE_DIRECTORY ${server_control})
file(WRITE ${server_control}/conffiles "${CMAKE_INSTALL_FULL_SYSCONFDIR}/vidora-server/vidora-server.conf\n")
foreach(script postinst prerm postrm)
  file(COPY ${VIDORA_PACKAGING_DIR}/debian/vidora-server.${script} DESTINATION ${server_control})
  file(RENAME ${server_control}/vidora-server.${script} ${server_control}/${script})
endforeach()
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  "${server_control}/conffiles;${server_control}/postinst;${server_control}/prerm;${server_control}/postrm")

include(CPack)

if(VIDORA_BUILD_TESTS)
  add_subdirectory(tests/delivery)
endif()

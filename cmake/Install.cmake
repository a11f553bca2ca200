# The installed program: `cmake --install` lays out one program folder, and CPack packs it
# into a .deb with a start-up script, a menu entry and an icon.
#   bin/kvor-pro                      starts the program in the user's own program folder
#   lib/kvor-pro/kvor                 the program
#   lib/kvor-pro/tools/               kvor-dbf, kvor-barcode, kvor-print
#   lib/kvor-pro/*.txt, *.pdf         the documents of the help menu
#   lib/kvor-pro/Trivan05.ini.example the update settings to start from
#   lib/kvor-pro/qtbase_cs.qm         Qt's own texts in Czech, loaded from beside the program first
#   share/applications/kvor-pro.desktop, share/icons/hicolor/scalable/apps/kvor-pro.svg
#   share/doc/kvor-pro/README.Debian  for the administrator, in Czech first
#   /etc/kvor-pro/server.ini          the administrator's settings for every user (a conffile)
# The administrator's file has the absolute place where the program looks for it, so it is the
# component "system", left out of a plain `cmake --install --prefix DIR` (which must never write
# to /etc) and installed by `cmake --install build --component system`; the package holds both.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME program)
set(KVOR_INSTALL_FOLDER ${CMAKE_INSTALL_LIBDIR}/kvor-pro)

if(TARGET kvor)
    install(TARGETS kvor RUNTIME DESTINATION ${KVOR_INSTALL_FOLDER})
endif()
foreach(tool kvor-dbf kvor-barcode kvor-print)
    if(TARGET ${tool})
        install(TARGETS ${tool} RUNTIME DESTINATION ${KVOR_INSTALL_FOLDER}/tools)
    endif()
endforeach()
# The help documents are made by the build where they are generated, or kept in docs/help/.
file(GLOB kvor_help_documents ${PROJECT_SOURCE_DIR}/docs/help/*.txt)
install(FILES ${kvor_help_documents} DESTINATION ${KVOR_INSTALL_FOLDER})
if(KVOR_HELP_PDF)
    install(FILES ${KVOR_HELP_PDF} DESTINATION ${KVOR_INSTALL_FOLDER} OPTIONAL)
endif()
install(FILES packaging/Trivan05.ini.example DESTINATION ${KVOR_INSTALL_FOLDER})
# Qt's translation (Debian's qt6-translations-l10n on the build machine) travels with the program,
# so that the context menus and the file and printer dialogs speak Czech wherever it is installed.
find_file(KVOR_QT_TRANSLATION qtbase_cs.qm
          HINTS ${QT6_INSTALL_PREFIX} /usr
          PATH_SUFFIXES share/qt6/translations translations
          NO_CMAKE_FIND_ROOT_PATH)
if(KVOR_QT_TRANSLATION)
    install(FILES ${KVOR_QT_TRANSLATION} DESTINATION ${KVOR_INSTALL_FOLDER})
else()
    message(WARNING "qtbase_cs.qm not found (qt6-translations-l10n): Qt's own texts stay English")
endif()
install(FILES packaging/server.ini DESTINATION /etc/kvor-pro COMPONENT system EXCLUDE_FROM_ALL)
install(PROGRAMS packaging/kvor-pro DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/README.Debian DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kvor-pro)
install(FILES packaging/kvor-pro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/kvor-pro.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME kvor-pro)
set(CPACK_PACKAGE_VENDOR "Kvor Pro")
set(CPACK_PACKAGE_CONTACT "Kvor Pro <podpora@kvor.example>")
# Czech first: the users are Czech seed growers; the English lines follow for everyone else.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Žádosti o úřední uznání osiva")
# CPack puts the summary first and indents the lines; an empty line separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[V programu Kvor Pro vyplníte žádost o úřední uznání partie osiva, uložíte
ji v počítači a odešlete na server výrobce, vytisknete žádost a štítky na
vzorky s čárovým kódem a prohlédnete si historii žádostí s výsledky
laboratoře. Nové verze hledá program sám na serveru FTP výrobce a instaluje
jen ty, které výrobce podepsal.

Server výrobce nastavuje správce pro všechny uživatele počítače
v souboru /etc/kvor-pro/server.ini.

Requests for the official certification of seed lots: the request is
filled in, kept on the computer and sent to the vendor's server; the
request and the sample labels (Code 128) are printed; the history shows
the laboratory's results. The administrator names the vendor's servers
in /etc/kvor-pro/server.ini.]=])
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the libraries found by dpkg-shlibdeps: the X11 platform plugin that Qt loads at run time
# and the faces that stand in for the fonts of the printed forms (Tahoma prints with DejaVu Sans
# Condensed of fonts-dejavu-extra).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, fonts-dejavu-core, fonts-dejavu-extra")
# Opening documents (the help, the laboratory's result) goes through the desktop, which needs a
# viewer for PDF files.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, evince | pdf-viewer")
set(CPACK_STRIP_FILES ON)
# One package of both components; the administrator's file is a conffile, so that dpkg keeps the
# administrator's changes on an upgrade and removes the file only on purge.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME} system)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/conffiles CONTENT "/etc/kvor-pro/server.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/conffiles)
include(CPack)

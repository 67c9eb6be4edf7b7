# The desktop program for everyone on the machine: the program, its manual
# page, its menu entry and its icon in the hicolor theme. The entry names no image types: opening a
# file with Pictavo stamps it, so only the user's own registration (in the
# program) makes it a handler of image files.
if(TARGET pictavo)
    install(TARGETS pictavo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Pictavo)
    install(FILES ${PROJECT_BINARY_DIR}/app/gui/man/pictavo.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Pictavo)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/pictavo.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Pictavo)
    set(PICTAVO_ICON ${PROJECT_SOURCE_DIR}/app/gui/resources/pictavo.png)
    if(EXISTS ${PICTAVO_ICON})
        install(FILES ${PICTAVO_ICON}
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps COMPONENT Pictavo)
    endif()
endif()

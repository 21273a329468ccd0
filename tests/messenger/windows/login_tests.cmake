# The login dialog (and the user picker) as windows on a display of their own, against the
# development server.
orvi_add_gtest(messenger_login_gui_tests
  SOURCES login_dlg_gui_test.cpp user_picker_gui_test.cpp ${PROJECT_SOURCE_DIR}/tests/pages/page_fixture.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/own_display_main.cpp
  LIBS orvi_messenger_app orvi_windows orvi_messenger_core orvi_test_support_own_display orvi_httplib PkgConfig::JSONCPP
    PkgConfig::WEBKIT2GTK PkgConfig::GTK3 X11
  GUI TIMEOUT 240)
add_dependencies(messenger_login_gui_tests orvi_page_skin orvi_skin)
if(TARGET orvi-devserver)
  add_dependencies(messenger_login_gui_tests orvi-devserver)
endif()

# The transcript and the user picker's behaviour without a display.
orvi_add_gtest(messenger_transcript_picker_tests
  SOURCES transcript_test.cpp user_picker_test.cpp ${PROJECT_SOURCE_DIR}/tests/messenger/core/app/core_peer.cpp
  LIBS orvi_windows orvi_messenger_core orvi_test_support
  TIMEOUT 60)

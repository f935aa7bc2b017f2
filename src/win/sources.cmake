list(APPEND TK_WIN_SOURCES
  win/Application.cpp
  win/Clock.cpp
  win/Dpi.cpp
  win/ErrorReporter.cpp
  win/FileVersion.cpp
  win/Gdi.cpp
  win/MessageFilter.cpp
  win/Process.cpp
  win/Theme.cpp
  win/Wait.cpp
  win/Window.cpp
  win/WindowError.cpp
  win/WindowsVersion.cpp
)
list(APPEND TK_WIN_SOURCES
  win/FixedForm.cpp
  win/PageLayout.cpp
  win/Paths.cpp
)
list(APPEND TK_WIN_SOURCES
  win/Bars.cpp
  win/Controls.cpp
  win/FileDialog.cpp
  win/ListControls.cpp
  win/Panel.cpp
  win/ToolTips.cpp
  win/TrayIcon.cpp
  win/UiQueue.cpp
)

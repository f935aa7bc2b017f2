list(APPEND TK_WIN_SOURCES
  win/Application.cpp
  win/ErrorReporter.cpp
  win/Gdi.cpp
  win/Theme.cpp
  win/Window.cpp
)

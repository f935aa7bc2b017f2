list(APPEND TK_PORTABLE_SOURCES
  shell/ShellRules.cpp
)
list(APPEND TK_WIN_SOURCES
  shell/Clock.cpp
  shell/SingleInstance.cpp
)

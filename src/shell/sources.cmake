list(APPEND TK_PORTABLE_SOURCES
  shell/ShellRules.cpp
)

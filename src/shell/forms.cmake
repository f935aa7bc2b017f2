list(APPEND TK_WIN_SOURCES
  shell/UnitMain.cpp
)

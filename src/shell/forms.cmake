list(APPEND TK_WIN_SOURCES
  shell/Companions.cpp
  shell/UnitMain.cpp
)

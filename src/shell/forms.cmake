list(APPEND TK_WIN_SOURCES
  shell/Companions.cpp
  shell/RunOnce.cpp
  shell/UnitMain.cpp
)

list(APPEND TK_WIN_SOURCES
  shell/Companions.cpp
  shell/CompareOnce.cpp
  shell/RestoreOnce.cpp
  shell/RunOnce.cpp
  shell/UnitMain.cpp
)

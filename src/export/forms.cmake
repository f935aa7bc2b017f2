list(APPEND TK_WIN_SOURCES
  export/UnitProgress.cpp
)

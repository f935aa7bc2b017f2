list(APPEND TK_WIN_SOURCES
  update/UnitUpdate.cpp
)

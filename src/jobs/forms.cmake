list(APPEND TK_WIN_SOURCES
  jobs/UnitRecover.cpp
)

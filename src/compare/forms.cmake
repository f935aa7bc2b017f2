list(APPEND TK_WIN_SOURCES
  compare/CompareWork.cpp
  compare/UnitCompare.cpp
)

list(APPEND TK_PORTABLE_SOURCES
  compare/CompareView.cpp
)

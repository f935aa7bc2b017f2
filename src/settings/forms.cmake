list(APPEND TK_WIN_SOURCES
  settings/UnitConfig.cpp
  settings/UnitInfo.cpp
)

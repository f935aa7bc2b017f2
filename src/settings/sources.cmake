list(APPEND TK_PORTABLE_SOURCES settings/ConfigRules.cpp)

list(APPEND TK_PORTABLE_SOURCES common/DateTime.cpp common/Exception.cpp common/Text.cpp common/Version.cpp)

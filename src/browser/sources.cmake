# The address box's rules without Windows.
list(APPEND TK_PORTABLE_SOURCES browser/BrowsePath.cpp)

list(APPEND TK_CORE_TESTS native/BrowsePathTest.cpp)

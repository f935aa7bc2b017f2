list(APPEND TK_WIN_TESTS win/WindowTest.cpp)

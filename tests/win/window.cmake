list(APPEND TK_WIN_TESTS win/WindowTest.cpp)
list(APPEND TK_WIN_TESTS win/KeyboardTest.cpp)
list(APPEND TK_WIN_TESTS win/UiQueueTest.cpp)
list(APPEND TK_WIN_TESTS win/WaitTest.cpp)

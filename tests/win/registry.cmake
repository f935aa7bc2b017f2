list(APPEND TK_WIN_TESTS win/RegistryExTest.cpp)

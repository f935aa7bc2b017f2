list(APPEND TK_CORE_TESTS native/EditorCommandTest.cpp)

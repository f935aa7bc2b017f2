list(APPEND TK_CORE_TESTS native/ShellRulesTest.cpp)

list(APPEND TK_CORE_TESTS native/LauncherRulesTest.cpp)

list(APPEND TK_CORE_TESTS native/UpdateRulesTest.cpp)

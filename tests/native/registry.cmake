list(APPEND TK_CORE_TESTS native/RegistryRulesTest.cpp)

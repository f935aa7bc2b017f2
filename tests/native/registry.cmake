list(APPEND TK_CORE_TESTS native/RegistryRulesTest.cpp)
list(APPEND TK_CORE_TESTS native/ValueTextTest.cpp)

# The settings dialog's portable choices.
list(APPEND TK_CORE_TESTS native/ConfigRulesTest.cpp)

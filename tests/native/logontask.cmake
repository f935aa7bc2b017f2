# The portable rules of the logon task tool.
list(APPEND TK_CORE_TESTS native/LogonTaskRulesTest.cpp)

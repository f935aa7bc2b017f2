# The completeness check of registry-editor exports and the key paths of jobs.
list(APPEND TK_CORE_TESTS native/KeyPathTest.cpp)
list(APPEND TK_CORE_TESTS native/RegCheckTest.cpp)
